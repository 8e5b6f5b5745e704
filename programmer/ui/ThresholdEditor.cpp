#include "ThresholdEditor.h"

#include "ThresholdParser.h"

namespace {

// Byte as the register shows it: two upper-case hex digits and "H".
QString HexDisplay(uint8_t b)
{
    return QStringLiteral("%1H").arg(static_cast<uint>(b), 2, 16, QLatin1Char('0')).toUpper();
}

// Byte as a signed temperature.
QString DecDisplay(uint8_t b)
{
    return QString::number(static_cast<int8_t>(b));
}

}  // namespace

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
    outcome.hexText = HexDisplay(b);
    outcome.decText = DecDisplay(b);
    return outcome;
}

ThresholdEditOutcome ThresholdEditor::ApplyDec(const QString& typed, uint8_t& b)
{
    ThresholdEditOutcome outcome;
    outcome.accepted = ThresholdParser::ParseDecText(typed, b);
    if (!outcome.accepted)
        outcome.error = OutOfRangeMessage;
    outcome.value = b;
    outcome.hexText = HexDisplay(b);
    outcome.decText = outcome.accepted ? typed : DecDisplay(b);
    return outcome;
}

QString ThresholdEditor::RestoreHex(uint8_t b)
{
    return HexDisplay(b);
}

QString ThresholdEditor::RestoreDec(uint8_t b)
{
    return DecDisplay(b);
}
