#include "Backlog.h"
#include "RetryDelay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MqttMessage Numbered(int n)
{
    return {"t", std::to_string(n), false};
}

TEST(Backlog, KeepsOrderAndDropsTheOldestWhenFull)
{
    Backlog backlog(3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(backlog.Push(Numbered(n)));
    }
    EXPECT_TRUE(backlog.Push(Numbered(4)));
    EXPECT_TRUE(backlog.Push(Numbered(5)));
    ASSERT_EQ(backlog.Size(), 3u);
    EXPECT_EQ(backlog.At(0).payload, "3");
    EXPECT_EQ(backlog.At(2).payload, "5");
    // The count is said once.
    EXPECT_EQ(backlog.TakeDropped(), 2u);
    EXPECT_EQ(backlog.TakeDropped(), 0u);
    backlog.PopFront();
    EXPECT_EQ(backlog.At(0).payload, "4");
}

TEST(Backlog, HoldsADayOfReadings)
{
    Backlog backlog;
    // A day at the logger's cycle: a temperature and a state message each.
    const int readings = 24 * 60 * 60 * 10 / 105;
    for (int n = 0; n < 2 * readings; ++n) {
        backlog.Push(Numbered(n));
    }
    EXPECT_EQ(backlog.TakeDropped(), 0u);
}

TEST(RetryDelay, DoublesUpToTheLongestAndStartsAgain)
{
    using std::chrono::milliseconds;
    RetryDelay delay(milliseconds(100), milliseconds(500));
    for (const int expected : {100, 200, 400, 500, 500}) {
        EXPECT_EQ(delay.Next(), milliseconds(expected));
    }
    delay.Reset();
    EXPECT_EQ(delay.Next(), milliseconds(100));
}

}  // namespace
