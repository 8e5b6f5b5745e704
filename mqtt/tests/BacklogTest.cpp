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

// What is said when messages were dropped follows the capacity: a day's
// worth by default, less (as in a test) or more when set so.
TEST(Backlog, SpanFollowsTheCapacity)
{
    struct Case {
        size_t capacity;
        const char* span;
    };
    const Case cases[] = {
        {Backlog::DayOfMessages, "a day"},
        {Backlog::DayOfMessages - 1, "23 hours"},
        {2 * Backlog::DayOfMessages + 1, "2 days"},
        {Backlog::DayOfMessages / 2, "12 hours"},
        {1000, "an hour"},
        {100, "8 minutes"},
        {12, "a minute"},
        {3, "15 seconds"},
        {0, "5 seconds"},  // held as one
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Backlog(testCase.capacity).SpanText(), testCase.span) << testCase.capacity;
    }
    EXPECT_EQ(Backlog().Span(), std::chrono::days(1));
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
