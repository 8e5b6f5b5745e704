#include "TemperatureDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DisplayCase {
    const char* name;
    uint8_t raw;
    QString sign;
    QString tens;
    QString units;
};

class TemperatureDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(TemperatureDisplayTest, ShowsSignTensAndUnits)
{
    const TemperatureDisplay d = TemperatureDisplay::FromReading(GetParam().raw);
    EXPECT_EQ(d.sign, GetParam().sign);
    EXPECT_EQ(d.tens, GetParam().tens);
    EXPECT_EQ(d.units, GetParam().units);
    EXPECT_EQ(d.Joined(), GetParam().sign + GetParam().tens + GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, TemperatureDisplayTest,
    ::testing::Values(DisplayCase{"TwentyFive", 0x19, "", "2", "5"}, DisplayCase{"MinusTen", 0xF6, "-", "1", "0"},
                      DisplayCase{"AboveLimitClamped", 0x7D, "", "9", "9"},
                      DisplayCase{"HundredClamped", 0x64, "", "9", "9"}, DisplayCase{"NinetyNine", 0x63, "", "9", "9"},
                      DisplayCase{"FiveKeepsTens", 0x05, "", "0", "5"}, DisplayCase{"Zero", 0x00, "", "0", "0"},
                      DisplayCase{"MinusOne", 0xFF, "-", "0", "1"}, DisplayCase{"MinusNinetyNine", 0x9D, "-", "9", "9"},
                      // No lower limit: the tens take two digits.
                      DisplayCase{"MinusHundred", 0x9C, "-", "10", "0"}, DisplayCase{"Lowest", 0x80, "-", "12", "8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemperatureDisplayBlank, IsEmptySignAndTwoDashes)
{
    const TemperatureDisplay d = TemperatureDisplay::Blank();
    EXPECT_EQ(d.sign, "");
    EXPECT_EQ(d.tens, "-");
    EXPECT_EQ(d.units, "-");
}

}  // namespace
