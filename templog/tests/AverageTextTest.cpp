/*
 * Checks by example how an average is rounded and written, and which separator character a given
 * text yields. The table rows hold the comma form, and the one parameterized test derives the full
 * stop form from it, so both separators are held to the same digits.
 */
#include "AverageText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AverageRow {
    double value;
    std::string comma;  // with ","; the same with "." is checked too
};

class AverageTextTest : public testing::TestWithParam<AverageRow> {};

TEST_P(AverageTextTest, RoundsTheStoredDoubleHalfAwayFromZero)
{
    const AverageRow& row = GetParam();
    EXPECT_EQ(AverageText(row.value, ','), row.comma);
    std::string dot = row.comma;
    // Each row's text must hold a comma, as find would otherwise give npos, which is no valid
    // index.
    dot[dot.find(',')] = '.';
    EXPECT_EQ(AverageText(row.value, '.'), dot);
}

// The sign goes when the rounded value is zero: -1/25 is -0.04 and gives 0,0. Past 100 the digits
// after the third become zeros, so 1234.5 gives 1230,0.
INSTANTIATE_TEST_SUITE_P(
    Examples, AverageTextTest,
    testing::Values(AverageRow{47.0 / 2, "23,5"}, AverageRow{21.0 / 4, "5,3"}, AverageRow{-21.0 / 4, "-5,3"},
                    // These doubles lie just below 23.45 and 9.95.
                    AverageRow{469.0 / 20, "23,4"}, AverageRow{199.0 / 20, "9,9"}, AverageRow{-1.0 / 25, "0,0"},
                    AverageRow{123.45, "123,0"}, AverageRow{20.0, "20,0"}, AverageRow{0.0, "0,0"},
                    AverageRow{-0.0, "0,0"},
                    // Exact halves go away from zero.
                    AverageRow{0.25, "0,3"}, AverageRow{-0.25, "-0,3"}, AverageRow{2.55, "2,5"},  // 2.5499999...
                    AverageRow{2.45, "2,5"},                                                      // 2.4500000...1
                    AverageRow{-0.05, "-0,1"}, AverageRow{0.04999, "0,0"}, AverageRow{7.0, "7,0"},
                    AverageRow{-99.0, "-99,0"},
                    // Three significant digits: 100 or more is a whole number.
                    AverageRow{99.94, "99,9"}, AverageRow{99.95, "100,0"}, AverageRow{100.5, "101,0"},
                    AverageRow{100.49, "100,0"}, AverageRow{-123.5, "-124,0"}, AverageRow{999.4, "999,0"},
                    AverageRow{999.5, "1000,0"}, AverageRow{1234.5, "1230,0"}, AverageRow{98765.0, "98800,0"},
                    AverageRow{1e-300, "0,0"}, AverageRow{-5e-324, "0,0"}));

// The result is a single char, so the two UTF-8 bytes of the Arabic sign cannot be passed on.
TEST(ReportDecimalSeparatorTest, TakesOneAsciiCharacterElseAFullStop)
{
    EXPECT_EQ(ReportDecimalSeparator(","), ',');
    EXPECT_EQ(ReportDecimalSeparator("."), '.');
    EXPECT_EQ(ReportDecimalSeparator("\xD9\xAB"), '.');  // Arabic decimal separator
    EXPECT_EQ(ReportDecimalSeparator(""), '.');
}

}  // namespace
