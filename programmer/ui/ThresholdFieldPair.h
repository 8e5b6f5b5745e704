#pragma once

#include <QChar>
#include <QObject>

#include <cstdint>

class AlertSound;
class QEvent;
class QLineEdit;
class QWidget;

// The two fields that edit one threshold byte: decimal (ETh, ETl) and
// hexadecimal (EUsr1, EUsr2). Applying either updates the byte and both
// fields; a refused entry sounds the alert, says why, and gives the field
// back its focus with all of its text selected. The pair watches its fields'
// keys and focus itself.
class ThresholdFieldPair final : public QObject {
    Q_OBJECT

public:
    ThresholdFieldPair(QLineEdit* decimal, QLineEdit* hex, uint8_t& byte, AlertSound& alert, QWidget* boxParent);

    // The field's exit handler: leaving it applies it.
    void Exit(QLineEdit* edit);
    // The field's key handler: Enter applies, Escape shows the stored value
    // again; true when the key was used up.
    bool KeyPress(QLineEdit* edit, QChar key);

signals:
    // A refused field was left by a mouse press: that press must not go on
    // to click the button it landed on.
    void PressRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsHex(const QLineEdit* edit) const { return edit == hex_; }
    QLineEdit* PartnerOf(const QLineEdit* edit) const { return IsHex(edit) ? decimal_ : hex_; }
    void Apply(QLineEdit* edit);
    bool UseKey(QLineEdit* edit, QChar key);
    // Focus went from the field; true when a refused entry took it back.
    bool Leave(QLineEdit* edit, Qt::FocusReason reason);

    QLineEdit* decimal_;
    QLineEdit* hex_;
    uint8_t& byte_;
    AlertSound& alert_;
    QWidget* boxParent_;
};
