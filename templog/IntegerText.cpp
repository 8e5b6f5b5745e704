/*
 * Parses in one pass over spaces, sign, base mark and digits, and returns no value at the first
 * thing that does not fit.
 */
#include "IntegerText.h"

namespace {

constexpr int Decimal = 10;
constexpr int Hexadecimal = 16;
constexpr int64_t LargestMagnitude = int64_t{1} << 31;  // only as -2147483648

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    // Refuses letters in decimal text; -1 passes through unchanged.
    return value < base ? value : -1;
}

bool IsHexMark(char c)
{
    return c == '$' || c == 'x' || c == 'X';
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = Decimal;
    if (i < text.size() && IsHexMark(text[i])) {
        base = Hexadecimal;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = Hexadecimal;
        i += 2;
    }
    // Reached by empty text, a lone sign and a bare "$" or "0x".
    if (i == text.size()) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checked at each digit, so the 64-bit magnitude cannot overflow however long the text is.
        if (magnitude > LargestMagnitude) {
            return std::nullopt;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // 2147483648 gets through the loop for the sake of its negative and is refused here without
    // the minus.
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
