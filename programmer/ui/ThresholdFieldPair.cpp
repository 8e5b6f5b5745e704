#include "ThresholdFieldPair.h"

#include "AlertSound.h"
#include "ByteDisplay.h"
#include "MessageBoxes.h"
#include "ThresholdEditor.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Focus that goes to a menu, the menu bar or another window comes back to
// the field: it has not been left.
bool LeavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
}

}  // namespace

ThresholdFieldPair::ThresholdFieldPair(QLineEdit* decimal, QLineEdit* hex, uint8_t& byte, AlertSound& alert,
                                       QWidget* boxParent)
    : decimal_(decimal), hex_(hex), byte_(byte), alert_(alert), boxParent_(boxParent)
{
    decimal_->installEventFilter(this);
    hex_->installEventFilter(this);
}

void ThresholdFieldPair::Exit(QLineEdit* edit)
{
    MessageBoxes::Guard(boxParent_, [&] { Apply(edit); });
}

bool ThresholdFieldPair::KeyPress(QLineEdit* edit, QChar key)
{
    bool used = false;
    MessageBoxes::Guard(boxParent_, [&] { used = UseKey(edit, key); });
    return used;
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

bool ThresholdFieldPair::UseKey(QLineEdit* edit, QChar key)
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

bool ThresholdFieldPair::Leave(QLineEdit* edit, Qt::FocusReason reason)
{
    // A field switched off with its port is not applied on the way out.
    if (!LeavesField(reason) || !edit->isEnabled())
        return false;
    Exit(edit);
    // The window's focus field, not hasFocus(): after a box the window may
    // not be active again yet.
    if (edit->window()->focusWidget() != edit)
        return false;
    if (reason == Qt::MouseFocusReason)
        emit PressRefused();
    return true;
}

bool ThresholdFieldPair::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* edit = watched == decimal_ ? decimal_ : watched == hex_ ? hex_ : nullptr;
    if (edit == nullptr)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return !text.isEmpty() && KeyPress(edit, text.front());
    }
    // A refused field has its focus back already; the edit must not act on
    // the stale focus loss (it would drop the selection).
    if (event->type() == QEvent::FocusOut)
        return Leave(edit, static_cast<QFocusEvent*>(event)->reason());
    return false;
}
