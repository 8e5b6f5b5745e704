#include "LogQueue.h"

#include "FakeClock.h"
#include "LogLockHolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Status = LogAppendResult::Status;

QByteArray Reading(int n)
{
    return QByteArray("14.03.2005 12:30:") + QByteArray::number(10 + n) + " 2" + QByteArray::number(n % 10) + "\r\n";
}

struct QueueFixture : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    TemperatureLog log{clock, TemperatureLog::PathIn(dir.path().toStdString())};
    LogQueue queue{log};

    void CreateLog() { std::ofstream(log.Path(), std::ios::binary); }
    QByteArray Content() const
    {
        std::ifstream in(log.Path(), std::ios::binary);
        return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    }
};

TEST_F(QueueFixture, AFreeLogTakesTheReadingAtOnce)
{
    CreateLog();
    EXPECT_TRUE(queue.Add(Reading(1)).Written());
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(Content(), Reading(1));
}

TEST_F(QueueFixture, AReadingThatMeetsTheLockWaitsUnreportedAndLandsInOrder)
{
    CreateLog();
    {
        LockHolder other(log.Path());
        EXPECT_TRUE(queue.Add(Reading(1)).Written());  // nothing to tell yet
        EXPECT_EQ(queue.Pending(), 1u);
        EXPECT_FALSE(queue.Flush());
    }
    EXPECT_TRUE(queue.Add(Reading(2)).Written());
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(Content(), Reading(1) + Reading(2));
}

TEST_F(QueueFixture, ALockHeldPastTheNextReadingIsReportedAndNothingIsLost)
{
    CreateLog();
    {
        LockHolder other(log.Path());
        EXPECT_TRUE(queue.Add(Reading(1)).Written());
        const LogAppendResult second = queue.Add(Reading(2));
        EXPECT_EQ(second.status, Status::InUse);
        EXPECT_EQ(second.errorText, TemperatureLog::InUseText);
        EXPECT_EQ(queue.Pending(), 2u);
    }
    EXPECT_TRUE(queue.Flush());
    EXPECT_EQ(Content(), Reading(1) + Reading(2));
}

TEST_F(QueueFixture, LoggingOffIsReportedAtOnceAndKeepsNothing)
{
    const LogAppendResult result = queue.Add(Reading(1));
    EXPECT_EQ(result.status, Status::FileNotFound);
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(queue.GivenUp(), 1u);
    EXPECT_EQ(queue.LastFailure().status, Status::FileNotFound);
    // Creating the log switches logging on from the next reading, with no
    // stale readings before it.
    CreateLog();
    EXPECT_TRUE(queue.Add(Reading(2)).Written());
    EXPECT_EQ(Content(), Reading(2));
}

TEST_F(QueueFixture, TheOldestReadingsGoBeyondTheBound)
{
    CreateLog();
    LockHolder other(log.Path());
    for (std::size_t i = 0; i < LogQueue::MaxPending + 3; ++i)
        queue.Add(Reading(static_cast<int>(i % 40)));
    EXPECT_EQ(queue.Pending(), LogQueue::MaxPending);
    EXPECT_EQ(queue.GivenUp(), 3u);
    // What is dropped at the end is counted with them.
    queue.GiveUp();
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_EQ(queue.GivenUp(), LogQueue::MaxPending + 3);
}

}  // namespace
