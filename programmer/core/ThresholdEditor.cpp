#include "ThresholdEditor.h"

#include "ByteDisplay.h"
#include "ThresholdParser.h"

using ByteDisplay::Decimal;
using ByteDisplay::Hex;

ThresholdEditor::KeyAction ThresholdEditor::ActionForKey(QChar key)
{
    if (key == QChar(EnterKey))
        return KeyAction::Apply;
    if (key == QChar(EscapeKey))
        return KeyAction::Restore;
    return KeyAction::None;
}

ThresholdEditOutcome ThresholdEditor::ApplyHex(const QString& typed, uint8_t& b)
{
    ThresholdEditOutcome outcome;
    outcome.accepted = ThresholdParser::ParseHexText(typed, b);
    if (!outcome.accepted)
        outcome.error = InvalidHexMessage;
    outcome.value = b;
    outcome.hexText = Hex(b);
    outcome.decText = Decimal(b);
    return outcome;
}

ThresholdEditOutcome ThresholdEditor::ApplyDec(const QString& typed, uint8_t& b)
{
    ThresholdEditOutcome outcome;
    outcome.accepted = ThresholdParser::ParseDecText(typed, b);
    if (!outcome.accepted)
        outcome.error = OutOfRangeMessage;
    outcome.value = b;
    outcome.hexText = Hex(b);
    outcome.decText = outcome.accepted ? typed : Decimal(b);
    return outcome;
}
