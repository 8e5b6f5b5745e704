#include "IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct IntegerRow {
    std::string text;
    std::optional<int32_t> value;
};

void PrintTo(const IntegerRow& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class ParseIntegerTest : public testing::TestWithParam<IntegerRow> {};

TEST_P(ParseIntegerTest, ReadsTheFieldSyntax)
{
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Accepted, ParseIntegerTest,
                         testing::Values(IntegerRow{"23", 23}, IntegerRow{"05", 5}, IntegerRow{"-05", -5},
                                         IntegerRow{"-10", -10}, IntegerRow{"+7", 7}, IntegerRow{"0", 0},
                                         IntegerRow{"  5", 5}, IntegerRow{"$1F", 31}, IntegerRow{"$ff", 255},
                                         IntegerRow{"x10", 16}, IntegerRow{"X1a", 26}, IntegerRow{"0x5", 5},
                                         IntegerRow{"0XF", 15}, IntegerRow{"-$F", -15}, IntegerRow{"+0x1", 1},
                                         IntegerRow{"2147483647", 2147483647}, IntegerRow{"-2147483648", INT32_MIN}));

INSTANTIATE_TEST_SUITE_P(
    Refused, ParseIntegerTest,
    testing::Values(IntegerRow{"", std::nullopt}, IntegerRow{"   ", std::nullopt}, IntegerRow{"5 ", std::nullopt},
                    IntegerRow{"2x", std::nullopt}, IntegerRow{"-", std::nullopt}, IntegerRow{"+", std::nullopt},
                    IntegerRow{"- 5", std::nullopt}, IntegerRow{"$", std::nullopt}, IntegerRow{"0x", std::nullopt},
                    IntegerRow{"$G", std::nullopt}, IntegerRow{"1F", std::nullopt}, IntegerRow{"--5", std::nullopt},
                    IntegerRow{"\t5", std::nullopt}, IntegerRow{std::string("5\0", 2), std::nullopt},
                    IntegerRow{"2147483648", std::nullopt}, IntegerRow{"99999999999", std::nullopt}));

}  // namespace
