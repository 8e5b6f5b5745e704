#include "PortName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MenuCase {
    int index;
    int port;
};

class PortNameMenuTest : public testing::TestWithParam<MenuCase> {};

// Entries after the four ports (the separator, Close Port, Exit) and an entry
// not in the menu at all (-1) open none.
TEST_P(PortNameMenuTest, OnlyTheFirstFourEntriesArePorts)
{
    EXPECT_EQ(PortName::OfMenuEntry(GetParam().index), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Entries, PortNameMenuTest,
                         testing::Values(MenuCase{0, 1}, MenuCase{3, 4}, MenuCase{4, 0}, MenuCase{-1, 0}),
                         [](const auto& info) {
                             return "Entry" + std::to_string(info.param.index + 1) + "IsPort"
                                    + std::to_string(info.param.port);
                         });

}  // namespace
