#include "CycleScheduler.h"

#include "FakeClock.h"
#include "LogLockHolder.h"
#include "LogQueue.h"
#include "OneWireLink.h"
#include "TemperatureLog.h"
#include "ThermometerChip.h"
#include "VirtualComPort.h"
#include "VirtualCycleTimers.h"
#include "VirtualSerialAdapter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Port = 1;
const QDateTime Origin = QDateTime(QDate(2005, 3, 14), QTime(12, 30, 0));

struct Event {
    uint64_t at;
    CycleTickResult result;
};

// The scheduler over the real cycle, an emulated chip and a log in a fresh
// directory; log lines carry the virtual time.
struct SchedulerFixture {
    QTemporaryDir dir;
    FakeClock clock;
    comvirt::VirtualComPort ports{[this] { return clock.Now(); }};
    VirtualSerialAdapter adapter{ports};
    OneWireLink link{adapter, clock};
    ThermometerChip chip{link, clock};
    TemperatureLog log{clock, TemperatureLog::PathIn(dir.path().toStdString())};
    LogQueue queue{log};
    VirtualCycleTimers timers;
    MeasurementCycle cycle{chip, queue, [this] { return Origin.addMSecs(static_cast<qint64>(timers.now)); }};
    CycleScheduler scheduler{cycle, timers};
    std::vector<Event> events;

    SchedulerFixture()
    {
        EXPECT_TRUE(dir.isValid());
        std::ofstream(log.Path(), std::ios::binary);
        ports.Chip(Port).SetFixedTemperature(21);
        EXPECT_TRUE(adapter.OpenCOM("COM1"));
    }

    // Fires every timer due up to the given time, as the event loop would.
    void RunUntil(uint64_t until)
    {
        for (;;) {
            const bool tickFirst = timers.nextTick && (!timers.pauseEnd || *timers.nextTick <= *timers.pauseEnd);
            const std::optional<uint64_t> due = tickFirst ? timers.nextTick : timers.pauseEnd;
            if (!due || *due > until)
                break;
            timers.now = *due;
            if (tickFirst) {
                timers.nextTick = *due + timers.interval;
                events.push_back({*due, scheduler.OnTick()});
            } else {
                timers.pauseEnd.reset();
                events.push_back({*due, scheduler.OnPauseEnded()});
            }
        }
        timers.now = until;
    }

    std::vector<std::string> LogLines() const
    {
        std::ifstream in(log.Path(), std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    std::vector<uint64_t> TimesOfStep(uint8_t step) const
    {
        std::vector<uint64_t> times;
        for (const Event& e : events)
            if (e.result.step == step)
                times.push_back(e.at);
        return times;
    }
};

TEST(CycleScheduler, LogsAboutOnceEveryTenAndAHalfSeconds)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(35000);

    // Step 6 at 1.8 s, then every pause (9 s) plus five tick intervals.
    EXPECT_EQ(f.TimesOfStep(6), (std::vector<uint64_t>{1800, 12300, 22800, 33300}));
    // The next cycle's reset comes the moment the pause ends.
    EXPECT_EQ(f.TimesOfStep(1), (std::vector<uint64_t>{300, 10800, 21300, 31800}));
    EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"14.03.2005 12:30:01 21\r", "14.03.2005 12:30:12 21\r",
                                                      "14.03.2005 12:30:22 21\r", "14.03.2005 12:30:33 21\r"}));
}

// Another program (a report run over a years-long log) holds the log for
// 1.5 s at a time, again and again: every reading still lands, in order, and
// none is reported lost.
TEST(CycleScheduler, EveryReadingLandsWhileAnotherProgramKeepsTakingTheLock)
{
    SchedulerFixture f;
    f.scheduler.Start();
    constexpr uint64_t HoldMs = 1500;
    constexpr uint64_t EveryMs = 2000;
    constexpr uint64_t RunMs = 64000;
    for (uint64_t at = 1000; at < RunMs; at += EveryMs) {
        LockHolder other(f.log.Path());
        f.RunUntil(at + HoldMs);
        other.Release();
        f.RunUntil(at + EveryMs);
    }
    f.RunUntil(RunMs + 2000);

    std::vector<std::string> expected;
    for (const uint64_t at : f.TimesOfStep(6)) {
        if (at <= RunMs)
            expected.push_back(Origin.addMSecs(static_cast<qint64>(at)).toString("dd.MM.yyyy HH:mm:ss").toStdString()
                               + " 21\r");
    }
    ASSERT_GE(expected.size(), 6u);
    std::vector<std::string> logged = f.LogLines();
    logged.resize(std::min(logged.size(), expected.size()));
    EXPECT_EQ(logged, expected);
    for (const Event& e : f.events)
        EXPECT_TRUE(e.result.error.isEmpty()) << "at " << e.at << ": " << e.result.error.toStdString();
}

TEST(CycleScheduler, HoldsTheTicksDuringThePauseWithoutBlocking)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(1800);
    ASSERT_EQ(f.events.back().result.step, 6);
    ASSERT_TRUE(f.events.back().result.display.has_value());
    EXPECT_TRUE(f.scheduler.Pausing());
    EXPECT_FALSE(f.timers.nextTick.has_value());
    EXPECT_EQ(f.timers.pauseEnd, 1800u + MeasurementCycle::PauseAfterReadingMs);

    const std::size_t before = f.events.size();
    f.RunUntil(10799);
    EXPECT_EQ(f.events.size(), before);
    f.RunUntil(10800);
    EXPECT_FALSE(f.scheduler.Pausing());
    EXPECT_EQ(f.timers.nextTick, 10800u + MeasurementCycle::TickIntervalMs);
}

TEST(CycleScheduler, ReleasingStartDuringThePauseStopsTheCycle)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(5000);
    ASSERT_TRUE(f.scheduler.Pausing());

    f.scheduler.Stop();
    EXPECT_FALSE(f.scheduler.Running());
    EXPECT_FALSE(f.timers.nextTick.has_value());
    EXPECT_FALSE(f.timers.pauseEnd.has_value());
    const std::size_t before = f.events.size();
    f.RunUntil(60000);
    EXPECT_EQ(f.events.size(), before);
    EXPECT_EQ(f.LogLines().size(), 1u);
}

TEST(CycleScheduler, PressingStartAgainMidCycleRestartsAtStepOne)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(900);
    ASSERT_EQ(f.cycle.Step(), 3);

    f.scheduler.Stop();
    f.RunUntil(2000);
    EXPECT_EQ(f.cycle.Step(), 3);
    f.scheduler.Start();
    EXPECT_EQ(f.cycle.Step(), 0);
    const std::size_t before = f.events.size();
    f.RunUntil(2300);
    ASSERT_EQ(f.events.size(), before + 1);
    EXPECT_EQ(f.events.back().at, 2300u);
    EXPECT_EQ(f.events.back().result.step, 1);
}

TEST(CycleScheduler, CounterResetByACommandStartsAFreshCycle)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(900);
    f.cycle.Restart();  // as after Recall NVM
    f.RunUntil(1200);
    EXPECT_EQ(f.events.back().result.step, 1);

    // During the pause too (step 6 came at 2.7 s): the pause still ends the
    // usual way, with step 1.
    f.RunUntil(5000);
    ASSERT_TRUE(f.scheduler.Pausing());
    f.cycle.Restart();
    f.RunUntil(11700);
    EXPECT_EQ(f.events.back().at, 11700u);
    EXPECT_EQ(f.events.back().result.step, 1);
}

TEST(CycleScheduler, StaleTimeoutsAfterStopDoNothing)
{
    SchedulerFixture f;
    f.scheduler.Start();
    f.RunUntil(600);
    f.scheduler.Stop();
    const uint8_t step = f.cycle.Step();
    f.ports.ClearTraffic();

    EXPECT_EQ(f.scheduler.OnTick().step, 0);
    EXPECT_EQ(f.scheduler.OnPauseEnded().step, 0);
    EXPECT_EQ(f.cycle.Step(), step);
    EXPECT_TRUE(f.ports.Traffic().empty());
}

TEST(CycleScheduler, NoChipRetriesEveryTickWithoutPausing)
{
    SchedulerFixture f;
    f.ports.Setup(Port).chipPresent = false;
    f.scheduler.Start();
    f.RunUntil(3000);
    EXPECT_EQ(f.TimesOfStep(1).size(), 10u);
    EXPECT_EQ(f.TimesOfStep(2).size(), 0u);
    EXPECT_FALSE(f.scheduler.Pausing());
    EXPECT_EQ(f.events.back().result.display, TemperatureDisplay::Blank());
}

TEST(CycleScheduler, FailedAppendsReportOneErrorAtATimeAndKeepTheCadence)
{
    SchedulerFixture f;
    std::remove(f.log.Path().c_str());
    f.scheduler.Start();

    // The first failure is reported; the reading stays shown and the next
    // one comes after the usual pause.
    f.RunUntil(1800);
    const CycleTickResult& first = f.events.back().result;
    EXPECT_EQ(first.error, "File not found");
    EXPECT_EQ(first.display, (TemperatureDisplay{"", "2", "1"}));
    EXPECT_TRUE(f.scheduler.Pausing());

    // While that report is still open, the next failure adds no second box.
    f.RunUntil(12300);
    EXPECT_EQ(f.events.back().at, 12300u);
    EXPECT_EQ(f.events.back().result.step, 6);
    EXPECT_TRUE(f.events.back().result.error.isEmpty());

    // Once it is closed, a failure is reported again.
    f.scheduler.ErrorReportClosed();
    f.RunUntil(22800);
    EXPECT_EQ(f.events.back().result.error, "File not found");

    std::ifstream created(f.log.Path());
    EXPECT_FALSE(created.is_open());
}

}  // namespace
