#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// Text-to-byte rules of the threshold fields, free of any widget so that the
// window, the tests and the fuzzer share them.
class ThresholdParser {
public:
    // Lowest and highest temperature a threshold byte can hold.
    static constexpr int MinThreshold = -128;
    static constexpr int MaxThreshold = 127;

    // 0..9 for "0".."9", 10..15 for "A".."F", otherwise -1 (lower case too:
    // callers upper-case first).
    static int HexDigitValue(QChar c);

    // The hexadecimal field: one or two hex digits, optionally followed by
    // "H" ("7", "7H", "7F", "7FH"), in either case. On failure b keeps its
    // old value.
    static bool ParseHexText(const QString& text, uint8_t& b);

    // The integer syntax of the decimal field: leading spaces, an optional
    // sign, then decimal digits or hex digits after "$", "x", "X", "0x" or
    // "0X", and nothing after them. False for anything else, and for values
    // too large for a 32-bit integer, which must never wrap into range.
    static bool ReadInteger(const QString& text, int& value);

    // The decimal field: ReadInteger plus the range -128..127; b becomes the
    // value as a two's-complement byte. On failure b keeps its old value.
    static bool ParseDecText(const QString& text, uint8_t& b);
};
