#include "AverageText.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMantissaBits = 53;
constexpr int kWordBits = 64;
constexpr uint64_t kHundredths = 100;
constexpr uint64_t kHundredthsOfHundred = 100 * kHundredths;
constexpr uint64_t kSignificantDigits = 3;

// floor(magnitude * 100), computed exactly: the double is mantissa * 2^exponent,
// and mantissa * 100 fits in 64 bits.
uint64_t TruncatedHundredths(double magnitude)
{
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
    const int shift = kMantissaBits - exponent;
    assert(shift > 0); // magnitude < 2^53
    return shift >= kWordBits ? 0 : (mantissa * kHundredths) >> shift;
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
    if (hundredths < kHundredthsOfHundred) {
        return (hundredths + 5) / 10;
    }
    const uint64_t unit = PowerOfTen(DigitCount(hundredths / kHundredths) - kSignificantDigits);
    const uint64_t scaled = hundredths / (10 * unit); // the value in units of unit / 10
    return (scaled + 5) / 10 * unit * 10;
}

} // namespace

std::string AverageText(double value, char decimalSeparator)
{
    assert(std::isfinite(value) && std::fabs(value) < 1e15);
    const uint64_t tenths = RoundedTenths(TruncatedHundredths(std::fabs(value)));
    std::string text;
    if (value < 0 && tenths != 0) {
        text += '-';
    }
    text += std::to_string(tenths / 10);
    text += decimalSeparator;
    text += static_cast<char>('0' + tenths % 10);
    return text;
}

char ReportDecimalSeparator(std::string_view localeDecimalPoint)
{
    if (localeDecimalPoint.size() == 1 && static_cast<unsigned char>(localeDecimalPoint[0]) < 0x80) {
        return localeDecimalPoint[0];
    }
    return '.';
}
