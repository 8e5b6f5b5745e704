#pragma once

#include <QChar>

#include <cstdint>

class AlertSound;
class QLineEdit;
class QObject;
class QWidget;

// The two fields that edit one threshold byte: decimal (ETh, ETl) and
// hexadecimal (EUsr1, EUsr2). Applying either updates the byte and both
// fields; a refused entry sounds the alert, says why, and gives the field
// back its focus with all of its text selected.
class ThresholdFieldPair {
public:
    ThresholdFieldPair(QLineEdit* decimal, QLineEdit* hex, uint8_t& byte, AlertSound& alert, QWidget* boxParent);

    bool Holds(const QObject* object) const;

    // Leaving the field, or Enter in it.
    void Apply(QLineEdit* edit);
    // Enter applies, Escape shows the stored value again; true when the key
    // was used up.
    bool KeyPress(QLineEdit* edit, QChar key);

private:
    bool IsHex(const QLineEdit* edit) const { return edit == hex_; }
    QLineEdit* PartnerOf(const QLineEdit* edit) const { return IsHex(edit) ? decimal_ : hex_; }

    QLineEdit* decimal_;
    QLineEdit* hex_;
    uint8_t& byte_;
    AlertSound& alert_;
    QWidget* boxParent_;
};
