/*
 * Turns a double into report text with integer arithmetic only, so that no floating-point step can
 * shift a half. The value is cut to whole hundredths, these are rounded to tenths, and the tenths
 * are written as digits. The sign is left out until the end, as the steps before it work on the
 * absolute value.
 */
#include "AverageText.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

constexpr int FractionBits = 52;
constexpr uint64_t FractionMask = (uint64_t{1} << FractionBits) - 1;
constexpr uint64_t ExponentMask = 0x7FF;
constexpr int ExponentBias = 1023 + FractionBits;  // value = mantissa * 2^(exponent - bias)
constexpr int WordBits = 64;
constexpr uint64_t Hundredths = 100;
constexpr uint64_t HundredthsOfHundred = 100 * Hundredths;
constexpr uint64_t SignificantDigits = 3;

// floor(|value| * 100), computed exactly from the double's bits: |value| is
// mantissa * 2^exponent, and mantissa * 100 fits in 64 bits.
uint64_t TruncatedHundredths(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    const auto biased = static_cast<int>((bits >> FractionBits) & ExponentMask);
    const uint64_t fraction = bits & FractionMask;
    // A normal number has an implied leading 1 bit; zero and subnormals have none and take
    // exponent 1. So 21.5 has biased exponent 1027 and shift 48, and gives 2150.
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << FractionBits);
    const int shift = ExponentBias - (biased == 0 ? 1 : biased);
    assert(shift > 0);  // |value| < 2^52
    // Shifting a 64-bit word by 64 or more is undefined; such values are far below a hundredth
    // anyway.
    return shift >= WordBits ? 0 : (mantissa * Hundredths) >> shift;
}

uint64_t PowerOfTen(uint64_t exponent)
{
    uint64_t power = 1;
    while (exponent-- > 0) {
        power *= 10;
    }
    return power;
}

uint64_t DigitCount(uint64_t value)
{
    uint64_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Halves away from zero on the exact value: rounding up when the first dropped
// digit is 5 or more needs only the truncated digits.
uint64_t RoundedTenths(uint64_t hundredths)
{
    // Below 100 one decimal place is at most three digits. A carry needs no special case: 9995
    // gives 1000 tenths, or 100.0.
    if (hundredths < HundredthsOfHundred) {
        return (hundredths + 5) / 10;
    }
    // At least three integer digits here, so the unsigned subtraction can't wrap. For 1234.5 unit
    // is 10, scaled is 1234, and the result 12300 tenths, or 1230.0.
    const uint64_t unit = PowerOfTen(DigitCount(hundredths / Hundredths) - SignificantDigits);
    const uint64_t scaled = hundredths / (10 * unit);  // the value in units of unit / 10
    return (scaled + 5) / 10 * unit * 10;
}

}  // namespace

char* WriteAverageText(double value, char decimalSeparator, char* out)
{
    assert(std::isfinite(value) && std::fabs(value) < 1e15);
    const uint64_t tenths = RoundedTenths(TruncatedHundredths(value));
    // Tested after rounding, so -0.04 is written without a sign.
    if (value < 0 && tenths != 0) {
        *out++ = '-';
    }
    char digits[LongestAverageText];
    char* first = digits + sizeof digits;
    uint64_t whole = tenths / 10;
    // Digits come lowest first, so the buffer fills from its end; the loop runs at least once to
    // give "0".
    do {
        *--first = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out = std::copy(first, digits + sizeof digits, out);
    *out++ = decimalSeparator;
    *out++ = static_cast<char>('0' + tenths % 10);
    return out;
}

std::string AverageText(double value, char decimalSeparator)
{
    char text[LongestAverageText];
    return {text, WriteAverageText(value, decimalSeparator, text)};
}

char ReportDecimalSeparator(std::string_view localeDecimalPoint)
{
    if (localeDecimalPoint.size() == 1 && static_cast<unsigned char>(localeDecimalPoint[0]) < 0x80) {
        return localeDecimalPoint[0];
    }
    return '.';
}
