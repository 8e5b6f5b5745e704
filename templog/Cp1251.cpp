/*
 * Converts text byte by byte: each byte is mapped to one code point, which is then appended as one
 * to three UTF-8 bytes. No input fails, since every byte value has an entry or a replacement.
 */
#include "Cp1251.h"

#include <array>

namespace {

// 0x80..0xBF; 0x98 has no character and shows as the replacement character.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};
constexpr unsigned FirstLetter = 0xC0;        // А
constexpr char16_t FirstLetterCode = 0x0410;  // U+0410, then the alphabet in order

char16_t CodePoint(unsigned char byte)
{
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= FirstLetter) {
        // The 64 bytes 0xC0..0xFF map to U+0410..U+044F, so 0xE0 gives U+0430.
        return static_cast<char16_t>(FirstLetterCode + (byte - FirstLetter));
    }
    return UpperHalf[byte - 0x80];
}

// Sixteen bits are enough, as no code here is above U+FFFD or a surrogate. U+0410 becomes the two
// bytes D0 90.
void AppendUtf8(std::string& out, char16_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    // A lower bound: a Cyrillic letter takes two bytes, so the string may still grow.
    out.reserve(text.size());
    for (char c : text) {
        AppendUtf8(out, CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}
