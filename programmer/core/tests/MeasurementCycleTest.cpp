#include "MeasurementCycle.h"

#include "FakeClock.h"
#include "LogQueue.h"
#include "OneWireLink.h"
#include "TemperatureLog.h"
#include "ThermometerChip.h"
#include "VirtualComPort.h"
#include "VirtualSerialAdapter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The log's UTF-8 name as the system's (История.txt; a narrow name goes
// through the ANSI code page on Windows).
std::filesystem::path NativePath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

using comvirt::TrafficEvent;

constexpr int Port = 1;
const QDateTime ReadingTime = QDateTime(QDate(2005, 3, 14), QTime(12, 30, 5));

// The cycle over an emulated adapter and chip on COM1, logging into a fresh
// directory that holds an empty log.
struct CycleFixture {
    QTemporaryDir dir;
    FakeClock clock;
    comvirt::VirtualComPort ports{[this] { return clock.Now(); }};
    VirtualSerialAdapter adapter{ports};
    OneWireLink link{adapter, clock};
    ThermometerChip chip{link, clock};
    TemperatureLog log{clock, TemperatureLog::PathIn(dir.path().toStdString())};
    LogQueue queue{log};
    MeasurementCycle cycle{chip, queue, [] { return ReadingTime; }};

    CycleFixture()
    {
        EXPECT_TRUE(dir.isValid());
        std::ofstream(NativePath(log.Path()), std::ios::binary);
        EXPECT_TRUE(adapter.OpenCOM("COM1"));
        ports.ClearTraffic();
    }

    // One timer tick, a tick interval after the last.
    CycleTickResult Tick()
    {
        clock.Advance(MeasurementCycle::TickIntervalMs);
        return cycle.Tick();
    }

    std::vector<CycleTickResult> Ticks(int count)
    {
        std::vector<CycleTickResult> results;
        for (int i = 0; i < count; ++i)
            results.push_back(Tick());
        return results;
    }

    std::string LogContent() const
    {
        std::ifstream in(NativePath(log.Path()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The bus work since the last call: "reset" for a reset character, and
    // "EE" and the like for a byte of eight slotCount.
    std::vector<std::string> BusWork()
    {
        std::vector<std::string> work;
        uint32_t baud = 0;
        int slotCount = 0;
        unsigned value = 0;
        for (const TrafficEvent& e : ports.Traffic()) {
            if (e.kind == TrafficEvent::Kind::SetMode)
                baud = e.baud;
            if (e.kind != TrafficEvent::Kind::Tx)
                continue;
            if (baud != 115200) {
                work.push_back("reset");
                continue;
            }
            value |= (e.byte == 0xFF ? 1u : 0u) << slotCount;
            if (++slotCount == 8) {
                char text[3];
                std::snprintf(text, sizeof text, "%02X", value);
                work.emplace_back(text);
                slotCount = 0;
                value = 0;
            }
        }
        ports.ClearTraffic();
        return work;
    }
};

struct ReadingCase {
    const char* name;
    int8_t chipTemperature;
    TemperatureDisplay display;
    const char* logEnd;
};

class MeasurementCycleReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(MeasurementCycleReadingTest, ShowsAndLogsTheReadingAtStepSix)
{
    CycleFixture f;
    f.ports.Chip(Port).SetFixedTemperature(GetParam().chipTemperature);

    const std::vector<CycleTickResult> results = f.Ticks(6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(results[i].step, i + 1);
        EXPECT_FALSE(results[i].display.has_value()) << "step " << i + 1;
        EXPECT_TRUE(results[i].logLine.isEmpty());
        EXPECT_EQ(results[i].pauseMs, 0u);
    }
    const CycleTickResult& read = results[5];
    EXPECT_EQ(read.step, 6);
    ASSERT_TRUE(read.display.has_value());
    EXPECT_EQ(*read.display, GetParam().display);
    const std::string line = std::string("14.03.2005 12:30:05 ") + GetParam().logEnd + "\r\n";
    EXPECT_EQ(read.logLine.toStdString(), line);
    EXPECT_EQ(f.LogContent(), line);
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.pauseMs, MeasurementCycle::PauseAfterReadingMs);
    EXPECT_EQ(f.cycle.Step(), 0);
}

INSTANTIATE_TEST_SUITE_P(ChipBytes, MeasurementCycleReadingTest,
                         ::testing::Values(ReadingCase{"TwentyFive", 0x19, {"", "2", "5"}, "25"},
                                           ReadingCase{"MinusTen", static_cast<int8_t>(0xF6), {"-", "1", "0"}, "-10"},
                                           ReadingCase{"ClampedTo99", 0x7D, {"", "9", "9"}, "99"},
                                           ReadingCase{"Five", 0x05, {"", "0", "5"}, "05"},
                                           ReadingCase{"Zero", 0x00, {"", "0", "0"}, "00"},
                                           ReadingCase{"Lowest", static_cast<int8_t>(0x80), {"-", "12", "8"}, "-128"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeasurementCycleBus, DoesOnePieceOfBusWorkPerStep)
{
    CycleFixture f;
    const std::vector<std::vector<std::string>> expected = {
        {"reset"}, {"EE"}, {}, {}, {"reset"}, {"AA", "FF"},
    };
    f.ports.Chip(Port).SetFixedTemperature(0x19);
    for (std::size_t step = 0; step < expected.size(); ++step) {
        f.Tick();
        EXPECT_EQ(f.BusWork(), expected[step]) << "step " << step + 1;
    }
}

TEST(MeasurementCycleBus, MissingChipBlanksAndRetriesTheResetEveryTick)
{
    CycleFixture f;
    f.ports.Setup(Port).chipPresent = false;
    for (int tick = 0; tick < 3; ++tick) {
        const CycleTickResult r = f.Tick();
        EXPECT_EQ(r.step, 1);
        EXPECT_EQ(r.display, TemperatureDisplay::Blank());
        EXPECT_EQ(r.pauseMs, 0u);
        EXPECT_EQ(f.cycle.Step(), 0);
        EXPECT_EQ(f.BusWork(), std::vector<std::string>{"reset"});
    }
    EXPECT_EQ(f.LogContent(), "");
}

TEST(MeasurementCycleBus, ChipGoneBeforeTheReadBlanksAtStepFive)
{
    CycleFixture f;
    f.Ticks(4);
    f.ports.Setup(Port).chipPresent = false;
    const CycleTickResult r = f.Tick();
    EXPECT_EQ(r.step, 5);
    EXPECT_EQ(r.display, TemperatureDisplay::Blank());
    EXPECT_EQ(f.cycle.Step(), 0);
    EXPECT_EQ(f.LogContent(), "");
}

TEST(MeasurementCycleBus, NoChipAtTheLastResetBlanksStepFiveWithoutANewReset)
{
    // As after a device command that did not find the chip mid-cycle.
    CycleFixture f;
    f.Ticks(4);
    f.ports.Setup(Port).chipPresent = false;
    ASSERT_FALSE(f.link.OneWireReset());
    f.ports.Setup(Port).chipPresent = true;
    f.BusWork();
    const CycleTickResult r = f.Tick();
    EXPECT_EQ(r.display, TemperatureDisplay::Blank());
    EXPECT_EQ(f.BusWork(), std::vector<std::string>{});
    EXPECT_EQ(f.cycle.Step(), 0);
}

// A lost echo is no reading: a blank display, nothing logged, no pause, and
// the next tick starts a fresh cycle. A chip at -1 C still logs -01.
struct LostEchoCase {
    const char* name;
    int ticksBefore;             // ticks before the one that loses an echo
    std::optional<size_t> drop;  // character of that tick whose echo is lost
    int8_t chipTemperature;
    uint8_t step;
    std::optional<TemperatureDisplay> display;
    const char* log;
};

class MeasurementCycleLostEchoTest : public ::testing::TestWithParam<LostEchoCase> {};

TEST_P(MeasurementCycleLostEchoTest, NeverBecomesAReading)
{
    CycleFixture f;
    f.ports.Chip(Port).SetFixedTemperature(GetParam().chipTemperature);
    f.Ticks(GetParam().ticksBefore);
    if (GetParam().drop)
        f.ports.DropEchoAt(*GetParam().drop);
    const CycleTickResult r = f.Tick();
    EXPECT_EQ(r.step, GetParam().step);
    EXPECT_EQ(r.display, GetParam().display);
    EXPECT_EQ(f.LogContent(), GetParam().log);
    const bool read = std::string(GetParam().log).size() > 0;
    EXPECT_EQ(r.pauseMs, read ? MeasurementCycle::PauseAfterReadingMs : 0u);
    EXPECT_EQ(f.cycle.Step(), 0);
    if (!read) {
        EXPECT_EQ(f.Tick().step, 1);
    }
}

// Step 6 sends the read command in characters 0-7 and reads in 8-15; step 2
// sends the conversion command in 0-7.
INSTANTIATE_TEST_SUITE_P(
    Steps, MeasurementCycleLostEchoTest,
    ::testing::Values(LostEchoCase{"ReadSlot", 5, 8, 0x19, 6, TemperatureDisplay::Blank(), ""},
                      LostEchoCase{"LastReadSlot", 5, 15, 0x19, 6, TemperatureDisplay::Blank(), ""},
                      LostEchoCase{"ReadCommand", 5, 3, 0x19, 6, TemperatureDisplay::Blank(), ""},
                      LostEchoCase{"ConvertCommand", 1, 4, 0x19, 2, TemperatureDisplay::Blank(), ""},
                      LostEchoCase{"MinusOneIsAReading", 5, std::nullopt, -1, 6, TemperatureDisplay{"-", "0", "1"},
                                   "14.03.2005 12:30:05 -01\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasurementCycleBus, IdleStepsDoNothingAndTheCounterWraps)
{
    CycleFixture f;
    f.cycle.SetStep(253);
    for (uint8_t expected : {254, 255, 0}) {
        const CycleTickResult r = f.Tick();
        EXPECT_EQ(r.step, expected);
        EXPECT_FALSE(r.display.has_value());
    }
    EXPECT_EQ(f.BusWork(), std::vector<std::string>{});
    EXPECT_EQ(f.Tick().step, 1);
    EXPECT_EQ(f.BusWork(), std::vector<std::string>{"reset"});
}

TEST(MeasurementCycleLog, FailedAppendIsReportedAndTheCycleGoesOn)
{
    CycleFixture f;
    std::filesystem::remove(NativePath(f.log.Path()));
    f.ports.Chip(Port).SetFixedTemperature(0x19);

    const CycleTickResult r = f.Ticks(6).back();
    EXPECT_EQ(r.display, (TemperatureDisplay{"", "2", "5"}));
    EXPECT_EQ(r.error, "File not found");
    EXPECT_EQ(r.pauseMs, MeasurementCycle::PauseAfterReadingMs);
    EXPECT_EQ(f.cycle.Step(), 0);
    std::ifstream created(NativePath(f.log.Path()));
    EXPECT_FALSE(created.is_open());
}

}  // namespace
