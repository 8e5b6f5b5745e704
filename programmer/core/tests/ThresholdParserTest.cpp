#include "ThresholdParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct DigitCase {
    char16_t c;
    int value;
};

class HexDigitValueTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(HexDigitValueTest, GivesTheDigitOrMinusOne)
{
    EXPECT_EQ(ThresholdParser::HexDigitValue(QChar(GetParam().c)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Characters, HexDigitValueTest,
                         ::testing::Values(DigitCase{u'0', 0}, DigitCase{u'9', 9}, DigitCase{u'A', 10},
                                           DigitCase{u'F', 15}, DigitCase{u'G', -1}, DigitCase{u'a', -1},
                                           DigitCase{u'f', -1}, DigitCase{u'H', -1}, DigitCase{u'/', -1},
                                           DigitCase{u':', -1}, DigitCase{u'@', -1}, DigitCase{u' ', -1},
                                           DigitCase{u'\x0663', -1},    // Arabic-Indic three
                                           DigitCase{u'\xFF21', -1}));  // full-width A

struct HexCase {
    const char* name;
    QString text;
    bool accepted;
    uint8_t value;  // b afterwards, from an old value of 0x5A
};

class ParseHexTextTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ParseHexTextTest, ReadsOneOrTwoDigitsWithOptionalSuffix)
{
    uint8_t b = 0x5A;
    EXPECT_EQ(ThresholdParser::ParseHexText(GetParam().text, b), GetParam().accepted);
    EXPECT_EQ(b, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexTextTest,
    ::testing::Values(HexCase{"OneDigit", "7", true, 0x07}, HexCase{"OneLowerDigit", "f", true, 0x0F},
                      HexCase{"DigitAndSuffix", "7H", true, 0x07}, HexCase{"LowerSuffix", "7h", true, 0x07},
                      HexCase{"TwoDigits", "80", true, 0x80}, HexCase{"TwoLowerDigits", "ff", true, 0xFF},
                      HexCase{"TwoDigitsSuffix", "FFH", true, 0xFF}, HexCase{"Zero", "0", true, 0x00},
                      HexCase{"MixedCase", "aBh", true, 0xAB}, HexCase{"Empty", "", false, 0x5A},
                      HexCase{"SuffixOnly", "H", false, 0x5A}, HexCase{"BadSecond", "1G", false, 0x5A},
                      HexCase{"ThreeDigits", "123", false, 0x5A}, HexCase{"DoubleSuffix", "12HH", false, 0x5A},
                      HexCase{"SuffixFirst", "H1", false, 0x5A}, HexCase{"BadFirstOfThree", "G1H", false, 0x5A},
                      HexCase{"BadSecondOfThree", "1GH", false, 0x5A}, HexCase{"LeadingSpace", " 7", false, 0x5A},
                      HexCase{"TrailingSpace", "7 ", false, 0x5A}, HexCase{"Prefix", "$7", false, 0x5A},
                      HexCase{"FourChars", "0x7F", false, 0x5A},
                      HexCase{"NonAsciiLetter", QString::fromUtf8("é"), false, 0x5A},
                      // Full upper-casing would turn this ligature into "FF".
                      HexCase{"LigatureFf", QString::fromUtf8("\xEF\xAC\x80"), false, 0x5A},
                      HexCase{"FullWidthDigit", QString::fromUtf8("\xEF\xBC\x91"), false, 0x5A}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* name;
    QString text;
    std::optional<int> value;  // nullopt: not an integer
};

class ReadIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerTest, FollowsTheFieldSyntax)
{
    int value = 12345;
    const bool read = ThresholdParser::ReadInteger(GetParam().text, value);
    ASSERT_EQ(read, GetParam().value.has_value());
    EXPECT_EQ(value, GetParam().value.value_or(12345));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadIntegerTest,
    ::testing::Values(
        IntegerCase{"Decimal", "25", 25}, IntegerCase{"Negative", "-10", -10}, IntegerCase{"Plus", "+7", 7},
        IntegerCase{"LeadingZeros", "007", 7}, IntegerCase{"MinusZero", "-0", 0},
        IntegerCase{"LeadingSpaces", "   5", 5}, IntegerCase{"SpacesThenSign", "  -5", -5},
        IntegerCase{"Dollar", "$7F", 127}, IntegerCase{"DollarLower", "$7f", 127}, IntegerCase{"SmallX", "x10", 16},
        IntegerCase{"CapitalX", "X10", 16}, IntegerCase{"ZeroX", "0x1F", 31}, IntegerCase{"ZeroCapitalX", "0XfF", 255},
        IntegerCase{"SignBeforePrefix", "-$10", -16}, IntegerCase{"PlusBeforePrefix", "+0x10", 16},
        IntegerCase{"Int32Max", "2147483647", 2147483647}, IntegerCase{"Int32Min", "-2147483648", -2147483647 - 1},
        IntegerCase{"Empty", "", std::nullopt}, IntegerCase{"SpacesOnly", "   ", std::nullopt},
        IntegerCase{"SignOnly", "-", std::nullopt}, IntegerCase{"PrefixOnly", "$", std::nullopt},
        IntegerCase{"ZeroXOnly", "0x", std::nullopt}, IntegerCase{"SignPrefixOnly", "-x", std::nullopt},
        IntegerCase{"TrailingSpace", "5 ", std::nullopt}, IntegerCase{"SpaceAfterSign", "- 5", std::nullopt},
        IntegerCase{"TwoSigns", "--5", std::nullopt}, IntegerCase{"PrefixBeforeSign", "$-10", std::nullopt},
        IntegerCase{"HexWithoutPrefix", "7F", std::nullopt}, IntegerCase{"Letters", "abc", std::nullopt},
        IntegerCase{"TrailingLetter", "12a", std::nullopt}, IntegerCase{"HexSuffix", "7FH", std::nullopt},
        IntegerCase{"DoublePrefix", "$0x1", std::nullopt}, IntegerCase{"Decimal0xInside", "00x1", std::nullopt},
        IntegerCase{"LeadingTab", "\t5", std::nullopt},
        IntegerCase{"LeadingNbsp",
                    QString::fromUtf8("\xC2\xA0"
                                      "5"),
                    std::nullopt},
        IntegerCase{"ArabicIndicDigit", QString::fromUtf8("\xD9\xA3"), std::nullopt},
        IntegerCase{"DecimalPoint", "1.0", std::nullopt},
        // Too large for 32 bits: refused, never wrapped back into range.
        IntegerCase{"Int32MaxPlusOne", "2147483648", std::nullopt},
        IntegerCase{"WrapsToOne", "4294967297", std::nullopt},
        IntegerCase{"BelowInt32Min", "-2147483649", std::nullopt},
        IntegerCase{"HexWrapsToMinusOne", "$FFFFFFFF", std::nullopt},
        IntegerCase{"HugeHex", "$10000000000000005", std::nullopt},
        IntegerCase{"ManyLeadingZeros", "0000000000000000000000000012", 12}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecCase {
    const char* name;
    QString text;
    bool accepted;
    uint8_t value;  // b afterwards, from an old value of 0x16
};

class ParseDecTextTest : public ::testing::TestWithParam<DecCase> {};

TEST_P(ParseDecTextTest, AcceptsSignedBytesOnly)
{
    uint8_t b = 0x16;
    EXPECT_EQ(ThresholdParser::ParseDecText(GetParam().text, b), GetParam().accepted);
    EXPECT_EQ(b, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDecTextTest,
    ::testing::Values(DecCase{"Top", "127", true, 0x7F}, DecCase{"Bottom", "-128", true, 0x80},
                      DecCase{"MinusOne", "-1", true, 0xFF}, DecCase{"Zero", "0", true, 0x00},
                      DecCase{"HexTop", "$7F", true, 0x7F}, DecCase{"NegativeHex", "-$80", true, 0x80},
                      DecCase{"AboveTop", "128", false, 0x16}, DecCase{"BelowBottom", "-129", false, 0x16},
                      DecCase{"HexAboveTop", "$80", false, 0x16}, DecCase{"HexByte", "$FF", false, 0x16},
                      DecCase{"WrapsToOne", "4294967297", false, 0x16}, DecCase{"NotANumber", "abc", false, 0x16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
