#include "ThresholdFieldPair.h"

#include "AlertSound.h"
#include "ByteDisplay.h"
#include "MessageBoxes.h"
#include "ThresholdEditor.h"

#include <QLineEdit>

ThresholdFieldPair::ThresholdFieldPair(QLineEdit* decimal, QLineEdit* hex, uint8_t& byte, AlertSound& alert,
                                       QWidget* boxParent)
    : decimal_(decimal), hex_(hex), byte_(byte), alert_(alert), boxParent_(boxParent)
{
}

bool ThresholdFieldPair::Holds(const QObject* object) const
{
    return object == decimal_ || object == hex_;
}

void ThresholdFieldPair::Apply(QLineEdit* edit)
{
    const bool hex = IsHex(edit);
    const QString typed = edit->text();
    const ThresholdEditOutcome outcome =
        hex ? ThresholdEditor::ApplyHex(typed, byte_) : ThresholdEditor::ApplyDec(typed, byte_);
    if (!outcome.accepted) {
        alert_.StopAlert();
        MessageBoxes::Error(boxParent_, outcome.error);
    }
    edit->setText(hex ? outcome.hexText : outcome.decText);
    PartnerOf(edit)->setText(hex ? outcome.decText : outcome.hexText);
    if (!outcome.accepted) {
        edit->setFocus();
        edit->selectAll();
    }
}

bool ThresholdFieldPair::KeyPress(QLineEdit* edit, QChar key)
{
    switch (ThresholdEditor::ActionForKey(key)) {
    case ThresholdEditor::KeyAction::Apply:
        Apply(edit);
        break;
    case ThresholdEditor::KeyAction::Restore:
        edit->setText(IsHex(edit) ? ByteDisplay::Hex(byte_) : ByteDisplay::Decimal(byte_));
        break;
    case ThresholdEditor::KeyAction::None:
        return false;
    }
    edit->selectAll();
    return true;
}
