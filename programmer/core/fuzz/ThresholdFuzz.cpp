// Feeds arbitrary text to both threshold parsers and checks what the fields
// may show afterwards. The first byte is the value stored before the edit.

#include "ThresholdEditor.h"
#include "ThresholdParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsNormalHex(const QString& text)
{
    return text.size() == 3 && ThresholdParser::HexDigitValue(text.at(0)) >= 0
           && ThresholdParser::HexDigitValue(text.at(1)) >= 0 && text.at(2) == u'H';
}

void CheckHex(const QString& typed, uint8_t old)
{
    uint8_t b = old;
    const ThresholdEditOutcome outcome = ThresholdEditor::ApplyHex(typed, b);
    Check(outcome.value == b);
    Check(IsNormalHex(outcome.hexText));
    Check(outcome.decText == QString::number(static_cast<int8_t>(b)));
    if (!outcome.accepted) {
        Check(b == old);
        Check(outcome.error == ThresholdEditor::InvalidHexMessage);
        return;
    }
    Check(outcome.error.isEmpty());
    Check(typed.size() >= 1 && typed.size() <= 3);
    // The normalised text reads back as the same byte.
    uint8_t again = static_cast<uint8_t>(~b);
    Check(ThresholdParser::ParseHexText(outcome.hexText, again) && again == b);
}

void CheckDec(const QString& typed, uint8_t old)
{
    int value = 0;
    const bool integer = ThresholdParser::ReadInteger(typed, value);

    uint8_t b = old;
    const ThresholdEditOutcome outcome = ThresholdEditor::ApplyDec(typed, b);
    Check(outcome.value == b);
    Check(IsNormalHex(outcome.hexText));
    if (!outcome.accepted) {
        Check(b == old);
        Check(!integer || value < ThresholdParser::MinThreshold || value > ThresholdParser::MaxThreshold);
        Check(outcome.decText == QString::number(static_cast<int8_t>(old)));
        return;
    }
    Check(integer && value >= ThresholdParser::MinThreshold && value <= ThresholdParser::MaxThreshold);
    Check(static_cast<int8_t>(b) == value);
    Check(outcome.decText == typed);
    // The value's plain decimal form reads back the same, and so does the
    // hexadecimal partner in its own field.
    int plain = 0;
    Check(ThresholdParser::ReadInteger(QString::number(value), plain) && plain == value);
    uint8_t partner = static_cast<uint8_t>(~b);
    Check(ThresholdParser::ParseHexText(outcome.hexText, partner) && partner == b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t old = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);

    for (const QString& typed : {QString::fromUtf8(text, length), QString::fromLatin1(text, length)}) {
        CheckHex(typed, old);
        CheckDec(typed, old);
    }
    return 0;
}
