#include "StopSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t earlierHandlerRuns = 0;

void EarlierHandler(int)
{
    earlierHandlerRuns = earlierHandlerRuns + 1;
}

// Runs the event loop until a stop is heard or a second has passed.
std::vector<int> Heard(StopSignals& stops)
{
    std::vector<int> heard;
    QEventLoop loop;
    QObject::connect(&stops, &StopSignals::Received, &loop, [&](int signal) {
        heard.push_back(signal);
        loop.quit();
    });
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return heard;
}

TEST(StopSignals, EachStopSignalReachesTheLoopAsOneEvent)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        StopSignals stops;
        ASSERT_TRUE(stops.Ready());
        // Twice before the loop runs: still one stop, the last one sent.
        std::raise(signal);
        std::raise(signal);
        EXPECT_EQ(Heard(stops), std::vector<int>{signal});
    }
}

TEST(StopSignals, OnlyTheSignalsGiven)
{
    const auto previous = std::signal(SIGHUP, &EarlierHandler);
    earlierHandlerRuns = 0;
    {
        StopSignals stops({SIGINT, SIGTERM});
        ASSERT_TRUE(stops.Ready());
        std::raise(SIGHUP);
        EXPECT_EQ(earlierHandlerRuns, 1);
        std::raise(SIGTERM);
        EXPECT_EQ(Heard(stops), std::vector<int>{SIGTERM});
    }
    std::signal(SIGHUP, previous);
    earlierHandlerRuns = 0;
}

TEST(StopSignals, TheHandlersBeforeComeBack)
{
    const auto previous = std::signal(SIGTERM, &EarlierHandler);
    {
        StopSignals stops;
        std::raise(SIGTERM);
        EXPECT_EQ(earlierHandlerRuns, 0);
        EXPECT_EQ(Heard(stops), std::vector<int>{SIGTERM});
    }
    std::raise(SIGTERM);
    EXPECT_EQ(earlierHandlerRuns, 1);
    std::signal(SIGTERM, previous);
}

// One descriptor left where the pipe needs two, as in a process at its
// limit of open files: not ready, and it says why.
TEST(StopSignalsFailure, NoPipe)
{
    // The undefined-behaviour sanitizer checks an object's type through a
    // pipe of its own the first time it meets the type: met once before.
    {
        const StopSignals seen;
    }
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Every descriptor below the lowest free one is taken.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit one = before;
    one.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &one), 0);
    std::string failure;
    bool ready = true;
    {
        const StopSignals stops;
        ready = stops.Ready();
        failure = stops.Failure();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(ready);
    EXPECT_EQ(failure, "cannot take the stop signals: Too many open files");
}

// A signal that cannot be caught: not ready, though the other one is taken.
TEST(StopSignalsFailure, NoHandler)
{
    const StopSignals stops({SIGTERM, SIGKILL});
    EXPECT_FALSE(stops.Ready());
    EXPECT_EQ(stops.Failure(), "cannot take the stop signals: Invalid argument");
}

TEST(StopSignalsFailure, NoneWhenReady)
{
    const StopSignals stops;
    EXPECT_TRUE(stops.Ready());
    EXPECT_EQ(stops.Failure(), "");
}

}  // namespace

// The notifier needs an application object, as in the programs.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
