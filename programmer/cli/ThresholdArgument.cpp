#include "ThresholdArgument.h"

#include "ThresholdEditor.h"

namespace {

constexpr char16_t HexSuffixUpper = u'H';
constexpr char16_t HexSuffixLower = u'h';

}  // namespace

ThresholdArgument::Outcome ThresholdArgument::Parse(const QString& text)
{
    const bool hex = text.endsWith(QChar(HexSuffixUpper)) || text.endsWith(QChar(HexSuffixLower));
    uint8_t byte = 0;
    const ThresholdEditOutcome edit =
        hex ? ThresholdEditor::ApplyHex(text, byte) : ThresholdEditor::ApplyDec(text, byte);
    if (!edit.accepted)
        return {std::nullopt, edit.error};
    return {edit.value, {}};
}
