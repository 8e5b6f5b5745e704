#include "BrokerWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far longer than any wake takes to arrive: a wait that runs this long
// missed its wake.
constexpr milliseconds Forever{20'000};
constexpr milliseconds Short{50};

milliseconds Waited(BrokerWait& wait, milliseconds limit)
{
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(wait.Wait(-1, false, limit));
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

}  // namespace

TEST(BrokerWaitTest, AWakeGivenBeforeTheWaitEndsItAndIsUsedUp)
{
    BrokerWait wait;
    wait.Wake();
    wait.Wake();
    EXPECT_LT(Waited(wait, Forever), Forever / 2);
    // Both wakes went to that one wait: the next runs to its limit.
    EXPECT_GE(Waited(wait, Short), Short - milliseconds(5));
}

TEST(BrokerWaitTest, AWakeFromAnotherThreadEndsAWaitUnderWay)
{
    BrokerWait wait;
    std::thread waker([&wait] {
        std::this_thread::sleep_for(Short);
        wait.Wake();
    });
    EXPECT_LT(Waited(wait, Forever), Forever / 2);
    waker.join();
}

TEST(BrokerWaitTest, WithoutAWakeTheWaitRunsToItsLimit)
{
    BrokerWait wait;
    EXPECT_GE(Waited(wait, Short), Short - milliseconds(5));
}
