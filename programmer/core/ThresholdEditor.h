#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// What the window does after a threshold field is applied: the texts of both
// fields of the pair, and the message to show first when the entry was
// refused (after the stop alert; then focus the field and select all).
struct ThresholdEditOutcome {
    bool accepted = false;
    uint8_t value = 0;  // the stored byte afterwards
    QString hexText;    // for the hexadecimal field (EUsr1 / EUsr2)
    QString decText;    // for the decimal field (ETh / ETl)
    QString error;      // empty when accepted
};

// The behaviour of one pair of threshold fields, one decimal and one
// hexadecimal, editing the same byte. The window's exit and key handlers
// call it and copy the outcome into the widgets.
class ThresholdEditor {
public:
    static inline const QString InvalidHexMessage = QStringLiteral("Invalid HEX value !");
    static inline const QString OutOfRangeMessage = QStringLiteral("Value must be between -128 and +127");

    // Characters of the keys the fields react to.
    static constexpr char16_t EnterKey = 13;
    static constexpr char16_t EscapeKey = 27;

    enum class KeyAction {
        Apply,    // Enter: apply the field, swallow the key, select all
        Restore,  // Escape: show the stored value again, swallow the key, select all
        None,     // any other key: normal editing
    };
    static KeyAction ActionForKey(QChar key);

    // Applies the hexadecimal field: on success b takes the value and the
    // text is normalised ("7h" -> "07H"); on failure b keeps its old value,
    // which both fields show again.
    static ThresholdEditOutcome ApplyHex(const QString& typed, uint8_t& b);

    // Applies the decimal field: on success b takes the value and the field
    // keeps the text exactly as typed; on failure b keeps its old value,
    // which both fields show again.
    static ThresholdEditOutcome ApplyDec(const QString& typed, uint8_t& b);
};
