#include "ThresholdParser.h"

#include <cstdint>
#include <limits>

namespace {

constexpr QChar HexSuffix = u'H';
constexpr QChar Space = u' ';
constexpr QChar Minus = u'-';
constexpr QChar Plus = u'+';
constexpr QChar DollarPrefix = u'$';
constexpr QChar ZeroDigit = u'0';
constexpr int HexBase = 16;
constexpr int DecimalBase = 10;

// Only ASCII letters are raised: full Unicode upper-casing can change the
// length of the text (a ligature becomes two letters), and no other letter
// could be a digit anyway.
QChar AsciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = AsciiUpper(c);
    return upper;
}

bool IsHexPrefixLetter(QChar c)
{
    return c == u'x' || c == u'X';
}

// A digit of either case in the given base; -1 for any other character.
int DigitValue(QChar c, int base)
{
    const int value = ThresholdParser::HexDigitValue(AsciiUpper(c));
    return value < base ? value : -1;
}

}  // namespace

int ThresholdParser::HexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool ThresholdParser::ParseHexText(const QString& text, uint8_t& b)
{
    const uint8_t old = b;
    const QString s = AsciiUpper(text);

    // b takes each digit as soon as it is read, so it is put back whenever
    // a later character turns out to be wrong.
    const auto fail = [&] {
        b = old;
        return false;
    };
    const auto digit = [&](qsizetype i) { return HexDigitValue(s.at(i)); };

    switch (s.size()) {
    case 1:
        if (digit(0) < 0)
            return fail();
        b = static_cast<uint8_t>(digit(0));
        return true;
    case 2:
        if (digit(0) < 0)
            return fail();
        b = static_cast<uint8_t>(digit(0));
        if (s.at(1) == HexSuffix)
            return true;
        if (digit(1) < 0)
            return fail();
        b = static_cast<uint8_t>(b * HexBase + digit(1));
        return true;
    case 3:
        if (digit(0) < 0 || digit(1) < 0)
            return fail();
        b = static_cast<uint8_t>(digit(0) * HexBase + digit(1));
        if (s.at(2) != HexSuffix)
            return fail();
        return true;
    default:
        return fail();
    }
}

bool ThresholdParser::ReadInteger(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == Space)
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == Minus || text.at(i) == Plus)) {
        negative = text.at(i) == Minus;
        ++i;
    }

    int base = DecimalBase;
    if (i < n && (text.at(i) == DollarPrefix || IsHexPrefixLetter(text.at(i)))) {
        base = HexBase;
        ++i;
    } else if (i + 1 < n && text.at(i) == ZeroDigit && IsHexPrefixLetter(text.at(i + 1))) {
        base = HexBase;
        i += 2;
    }

    if (i == n)
        return false;  // no digits at all

    // The magnitude may reach one past INT_MAX, for INT_MIN itself; anything
    // beyond is refused rather than wrapped.
    constexpr int64_t Limit = int64_t{std::numeric_limits<int>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text.at(i), base);
        if (d < 0)
            return false;
        magnitude = magnitude * base + d;
        if (magnitude > Limit)
            return false;
    }
    if (!negative && magnitude == Limit)
        return false;

    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool ThresholdParser::ParseDecText(const QString& text, uint8_t& b)
{
    int value = 0;
    if (!ReadInteger(text, value) || value < MinThreshold || value > MaxThreshold)
        return false;
    b = static_cast<uint8_t>(value);
    return true;
}
