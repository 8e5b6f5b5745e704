#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

const QSize Window(241, 183);
const QRect Left(0, 0, 1920, 1040);  // available area, panel at the bottom
const QRect Right(1920, 0, 1280, 1024);

struct Case {
    const char* name;
    QPoint saved;
    QList<QRect> screens;
    QPoint placed;
};

// Rows print by name in test listings.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class WindowPlacementTest : public testing::TestWithParam<Case> {};

TEST_P(WindowPlacementTest, TitleBarAlwaysReachable)
{
    const Case& c = GetParam();
    EXPECT_EQ(WindowPlacement::OnScreen(c.saved, Window, c.screens), c.placed);
}

INSTANTIATE_TEST_SUITE_P(Positions, WindowPlacementTest,
                         testing::Values(Case{"defaultOnOneScreen", {221, 180}, {Left}, {221, 180}},
                                         Case{"onSecondScreen", {2500, 300}, {Left, Right}, {2500, 300}},
                                         Case{"secondScreenUnplugged", {2500, 300}, {Left}, {1920 - 241, 300}},
                                         Case{"partlyOffTheRightEdgeStays", {1850, 100}, {Left}, {1850, 100}},
                                         Case{"tooLittleOfTitleOnScreen", {1890, 100}, {Left}, {1920 - 241, 100}},
                                         Case{"aboveTheTop", {100, -500}, {Left}, {100, 0}},
                                         Case{"titleAboveButBodyVisible", {100, -30}, {Left}, {100, 0}},
                                         Case{"belowTheBottom", {100, 5000}, {Left}, {100, 1040 - 183}},
                                         Case{"leftOfEverything", {-3000, 200}, {Left, Right}, {0, 200}},
                                         Case{"nearestOfTwo", {5000, 200}, {Left, Right}, {1920 + 1280 - 241, 200}},
                                         Case{"hugeNumbersFromTheFile", {INT_MAX, INT_MIN}, {Left}, {1920 - 241, 0}},
                                         Case{"noScreenKnown", {10, 20}, {}, {10, 20}}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
