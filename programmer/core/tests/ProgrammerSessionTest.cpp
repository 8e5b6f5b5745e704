#include "ProgrammerSession.h"

#include "ChipCommands.h"
#include "ClaimHolder.h"
#include "FakeClock.h"
#include "LogLockHolder.h"
#include "LogQueue.h"
#include "RecordingNotifier.h"
#include "RecordingView.h"
#include "VirtualComPort.h"
#include "VirtualCycleTimers.h"
#include "VirtualSerialAdapter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

using comvirt::ChipMemory;
using comvirt::TrafficEvent;

constexpr ChipMemory ActiveHigh{25, 18, ChipCommands::StatusPOL};

// The session over the emulated ports (COM1 and COM2 with a chip, COM3 an
// adapter without one, COM4 nothing plugged in), with no window at all.
struct SessionFixture {
    QTemporaryDir dir;
    FakeClock clock;
    comvirt::VirtualComPort ports{[this] { return clock.Now(); }};
    VirtualSerialAdapter adapter{ports};
    RecordingNotifier notifier;
    VirtualCycleTimers timers;
    RecordingView view;
    ProgrammerSession session{{adapter, clock, notifier, timers, TemperatureLog::PathIn(dir.path().toStdString())},
                              view};

    SessionFixture()
    {
        ports.Chip(1).Memory() = ActiveHigh;
        ports.Chip(2).Memory() = ActiveHigh;
        ports.Setup(3).chipPresent = false;
        ports.Setup(4).adapterPresent = false;
    }

    // Opens port n and forgets what that showed.
    void Open(int n)
    {
        session.OpenPort(n);
        view.Take();
        notifier.posts = 0;
        ports.ClearTraffic();
    }

    bool SentAnything() const
    {
        for (const auto& e : ports.Traffic()) {
            if (e.kind == TrafficEvent::Kind::Tx)
                return true;
        }
        return false;
    }
};

TEST(ProgrammerSessionStartUp, OffersFreePortsThenOpensTheSavedOne)
{
    SessionFixture f;
    f.ports.Setup(2).heldElsewhere = true;
    f.session.ListenForPortChanges();
    f.session.StartUp(1);

    EXPECT_TRUE(f.notifier.Listening());
    EXPECT_EQ(f.session.State().CurrentPort, 1);
    EXPECT_EQ(f.view.Take(),
              (QStringList{"port 1 free", "port 2 busy", "port 3 free", "port 4 free", "clear", "mark 0", "disable",
                           "mark 1", "opened 1", "busy", "clear", "thresholds 25 18", "idle"}));
    // Once for the release before opening, once for the port taken.
    EXPECT_EQ(f.notifier.posts, 2);
}

TEST(ProgrammerSessionStartUp, SavedPortNoneOpensNothingAndSaysNothing)
{
    SessionFixture f;
    f.session.StartUp(0);
    EXPECT_EQ(f.session.State().CurrentPort, 0);
    EXPECT_TRUE(f.view.Filtered("error").isEmpty());
    EXPECT_TRUE(f.view.Filtered("opened").isEmpty());
}

struct OpenCase {
    const char* name;
    int port;
    bool heldElsewhere;
    int currentAfter;
    QStringList afterDisable;  // what follows "mark 0", "disable"
};

class ProgrammerSessionOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ProgrammerSessionOpenTest, ShowsThePortsOutcome)
{
    SessionFixture f;
    f.Open(1);
    if (GetParam().heldElsewhere)
        f.ports.Setup(GetParam().port).heldElsewhere = true;
    f.session.OpenPort(GetParam().port);

    EXPECT_EQ(f.session.State().CurrentPort, GetParam().currentAfter);
    QStringList expected{"mark 0", "disable"};
    expected += GetParam().afterDisable;
    EXPECT_EQ(f.view.Take(), expected);
    // The port left is always released and announced; one taken is too.
    EXPECT_EQ(f.notifier.posts, GetParam().currentAfter != 0 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ProgrammerSessionOpenTest,
    ::testing::Values(
        OpenCase{"ChipFound", 2, false, 2, {"mark 2", "opened 2", "busy", "clear", "thresholds 25 18", "idle"}},
        // The port stays open so the user can retry; the box comes after the
        // hourglass.
        OpenCase{"NoChip",
                 3,
                 false,
                 3,
                 {"mark 3", "opened 3", "busy", "clear", "idle", "error Device is not found on COM3.", "clear"}},
        OpenCase{"NoAdapter",
                 4,
                 false,
                 4,
                 {"mark 4", "opened 4", "busy", "clear", "idle", "error Device is not found on COM4.", "clear"}},
        // Fields and digits keep what the last port showed: no clear.
        OpenCase{"HeldElsewhere", 2, true, 0, {"error Port COM2 is not available."}},
        OpenCase{"None", 0, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgrammerSessionPorts, ChoosingTheOpenPortOpensItAgain)
{
    SessionFixture f;
    f.Open(1);
    f.session.ChoosePort(1);
    EXPECT_EQ(f.view.Take(), (QStringList{"mark 0", "disable", "mark 1", "opened 1", "busy", "clear",
                                          "thresholds 25 18", "idle", "mark 1"}));
    EXPECT_EQ(f.notifier.posts, 2);
}

// A second copy started while the first holds the saved port: closing it must
// not make the next start open none.
TEST(ProgrammerSessionPorts, ACopyThatNeverHeldAPortHasNoneToRemember)
{
    SessionFixture f;
    f.ports.Setup(2).heldElsewhere = true;
    f.session.StartUp(2);
    EXPECT_EQ(f.session.PortToRemember(), std::nullopt);
    // One that held a port and closed it remembers none.
    f.ports.Setup(2).heldElsewhere = false;
    f.session.ChoosePort(2);
    EXPECT_EQ(f.session.PortToRemember(), 2);
    f.session.ClosePort();
    EXPECT_EQ(f.session.PortToRemember(), 0);
}

TEST(ProgrammerSessionPorts, CloseReleasesAndBlanks)
{
    SessionFixture f;
    f.Open(1);
    f.session.ClosePort();
    EXPECT_EQ(f.session.State().CurrentPort, 0);
    EXPECT_EQ(f.view.Take(), (QStringList{"mark 0", "disable", "clear"}));
    EXPECT_EQ(f.notifier.posts, 1);
    EXPECT_TRUE(f.adapter.AccessCOM("COM1"));
}

TEST(ProgrammerSessionPorts, NoticeRechecksAllButTheHeldPort)
{
    SessionFixture f;
    f.session.ListenForPortChanges();
    f.Open(2);
    f.ports.Setup(3).heldElsewhere = true;
    f.notifier.Deliver();
    EXPECT_EQ(f.view.Take(), (QStringList{"port 1 free", "port 3 busy", "port 4 free"}));
}

TEST(ProgrammerSessionPorts, ShutdownReleasesThePortAndStopsMeasuring)
{
    SessionFixture f;
    f.Open(1);
    f.session.StartMeasuring();
    f.session.Shutdown();
    EXPECT_FALSE(f.session.Measuring());
    EXPECT_FALSE(f.timers.nextTick.has_value());
    EXPECT_EQ(f.session.State().CurrentPort, 0);
    EXPECT_EQ(f.notifier.posts, 1);
    EXPECT_TRUE(f.adapter.AccessCOM("COM1"));
}

TEST(ProgrammerSessionRecall, RestartsTheCycleWhetherOrNotTheChipAnswers)
{
    for (const bool chip : {true, false}) {
        SCOPED_TRACE(chip ? "chip" : "no chip");
        SessionFixture f;
        f.ports.Setup(1).chipPresent = chip;
        f.Open(1);
        f.session.Cycle().SetStep(4);
        f.session.Recall();
        EXPECT_EQ(f.session.Cycle().Step(), 0);
        const QStringList expected =
            chip ? QStringList{"busy", "clear", "thresholds 25 18", "idle"}
                 : QStringList{"busy", "clear", "idle", "error Device is not found on COM1.", "clear"};
        EXPECT_EQ(f.view.Take(), expected);
    }
}

TEST(ProgrammerSessionModeCommands, NoSendsNothing)
{
    for (const bool thermostat : {true, false}) {
        SessionFixture f;
        f.Open(1);
        f.view.answerYes = false;
        thermostat ? f.session.Thermostat() : f.session.OneWire();
        EXPECT_FALSE(f.SentAnything());
        const QString question =
            thermostat ? ProgrammerSession::ThermostatQuestion : ProgrammerSession::OneWireQuestion;
        EXPECT_EQ(f.view.Take(), QStringList{"confirm " + question});
    }
}

TEST(ProgrammerSessionModeCommands, ThermostatWritesReadsBackAndRestartsTheCycle)
{
    SessionFixture f;
    f.Open(1);
    f.session.State().TH = 18;
    f.session.State().TL = 25;
    f.session.Cycle().SetStep(3);
    f.session.Thermostat();

    const ChipMemory expected{25, 18, ChipCommands::StatusTR};
    EXPECT_EQ(f.ports.Chip(1).Memory(), expected);
    EXPECT_EQ(f.view.Take(), (QStringList{"confirm " + ProgrammerSession::ThermostatQuestion, "busy", "clear",
                                          "thresholds 18 25", "idle"}));
    EXPECT_EQ(f.session.Cycle().Step(), 0);
}

TEST(ProgrammerSessionModeCommands, MissingChipIsReportedAndTheCycleGoesOn)
{
    for (const bool thermostat : {true, false}) {
        SessionFixture f;
        f.Open(3);
        f.session.Cycle().SetStep(3);
        thermostat ? f.session.Thermostat() : f.session.OneWire();
        const QStringList calls = f.view.Take();
        EXPECT_EQ(calls.mid(1), (QStringList{"busy", "idle", "error Device is not found on COM3.", "clear"}));
        EXPECT_EQ(f.session.Cycle().Step(), 3);
        EXPECT_FALSE(f.session.Link().ChipPresent());
    }
}

// A chip that starts as a thermostat does not answer until the mode recovery,
// so the fields stay empty: nothing has been read that a command could write.
constexpr ChipMemory ThermostatMode{30, 20, ChipCommands::StatusPOL | ChipCommands::StatusTR};

TEST(ProgrammerSessionUnseenThresholds, ThermostatShowsTheChipsValuesAndWritesNothing)
{
    SessionFixture f;
    f.ports.Chip(1).Memory() = ThermostatMode;
    f.Open(1);
    ASSERT_FALSE(f.session.ThresholdsShown());
    f.session.Thermostat();

    EXPECT_EQ(f.ports.Chip(1).Memory(), ThermostatMode);
    const QStringList calls = f.view.Take();
    EXPECT_TRUE(calls.contains("thresholds 30 20"));
    EXPECT_EQ(calls.back(), "information " + ProgrammerSession::ThresholdsNowShownText);
    EXPECT_TRUE(f.session.ThresholdsShown());
    EXPECT_EQ(f.session.Cycle().Step(), 0);

    // Now that they are shown, Thermostat writes them (the chip is in one-wire
    // mode after the recovery, its TR bit still set).
    f.session.Thermostat();
    EXPECT_EQ(f.ports.Chip(1).Memory(), ThermostatMode);
    EXPECT_TRUE(f.view.Filtered("error").isEmpty());
    EXPECT_TRUE(f.view.Filtered("information").isEmpty());
}

TEST(ProgrammerSessionUnseenThresholds, OneWireKeepsTheChipsPolarity)
{
    SessionFixture f;
    f.ports.Chip(1).Memory() = ThermostatMode;
    f.Open(1);
    f.session.OneWire();
    EXPECT_EQ(f.ports.Chip(1).Memory(), (ChipMemory{30, 20, ChipCommands::StatusPOL}));
    EXPECT_TRUE(f.view.Filtered("error").isEmpty());
    // The read-back shows what the chip holds.
    EXPECT_TRUE(f.view.calls.contains("thresholds 30 20"));
}

TEST(ProgrammerSessionUnseenThresholds, AfterAFailedRecallThermostatWritesNothing)
{
    SessionFixture f;
    f.Open(1);
    f.ports.Setup(1).chipPresent = false;
    f.session.Recall();
    f.ports.Setup(1).chipPresent = true;
    f.session.State().TH = 0;
    f.session.State().TL = 0;
    f.session.Thermostat();
    EXPECT_EQ(f.ports.Chip(1).Memory(), ActiveHigh);
    EXPECT_EQ(f.view.calls.back(), "information " + ProgrammerSession::ThresholdsNowShownText);
}

// Characters of a Thermostat command on a chip that answers at once: the
// recovery's reset, the command's own reset, three writes of 17 characters
// less the first reset (16 + 17 + 17), then the read-back: three reads of 17.
constexpr std::size_t ThermostatWriteCharacters = 1 + 1 + 16 + 17 + 17;
constexpr std::size_t RegisterReadCharacters = 17;

// The port's traffic, one event a line, to compare two ways to the same command.
std::vector<std::string> TrafficLines(const comvirt::VirtualComPort& ports)
{
    std::vector<std::string> lines;
    for (const TrafficEvent& e : ports.Traffic()) {
        lines.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.baud) + " "
                        + std::to_string(e.dtr) + std::to_string(e.rts) + " " + std::to_string(e.byte));
    }
    return lines;
}

// ProgramThresholds asks once and writes the values given, with the very
// traffic of typing them into the fields and choosing Thermostat until it
// writes (twice when the chip's thresholds were not read at the open).
TEST(ProgrammerSessionProgramThresholds, WritesTheValuesGivenAsThermostatDoes)
{
    for (const ChipMemory start : {ActiveHigh, ThermostatMode}) {
        SessionFixture f;
        f.ports.Chip(1).Memory() = start;
        f.Open(1);
        EXPECT_EQ(f.session.ProgramThresholds(27, 19), ProgrammerSession::Programming::Written);
        EXPECT_EQ(f.ports.Chip(1).Memory().th, 27);
        EXPECT_EQ(f.ports.Chip(1).Memory().tl, 19);
        EXPECT_EQ(f.session.State().TH, 27);
        EXPECT_EQ(f.session.State().TL, 19);
        const QStringList calls = f.view.Take();
        EXPECT_EQ(calls.filter("confirm").size(), 1);
        EXPECT_TRUE(calls.filter("error").isEmpty());
        EXPECT_TRUE(calls.filter("information").isEmpty());

        SessionFixture byHand;
        byHand.ports.Chip(1).Memory() = start;
        byHand.Open(1);
        for (int round = 0; round < (start == ThermostatMode ? 2 : 1); ++round) {
            byHand.session.State().TH = 27;
            byHand.session.State().TL = 19;
            byHand.session.Thermostat();
        }
        EXPECT_EQ(f.ports.Chip(1).Memory(), byHand.ports.Chip(1).Memory());
        EXPECT_EQ(TrafficLines(f.ports), TrafficLines(byHand.ports));
    }
}

TEST(ProgrammerSessionProgramThresholds, DeclinedOrWithoutAChipWritesNothing)
{
    SessionFixture declined;
    declined.Open(1);
    declined.view.answerYes = false;
    EXPECT_EQ(declined.session.ProgramThresholds(27, 19), ProgrammerSession::Programming::NotWritten);
    EXPECT_EQ(declined.ports.Chip(1).Memory(), ActiveHigh);
    EXPECT_FALSE(declined.SentAnything());

    SessionFixture noChip;
    noChip.Open(3);
    EXPECT_EQ(noChip.session.ProgramThresholds(27, 19), ProgrammerSession::Programming::NotWritten);
    EXPECT_EQ(noChip.view.Filtered("error"), QStringList{"error Device is not found on COM3."});

    // The chip's thresholds read, then it is gone before the write.
    SessionFixture gone;
    gone.ports.Chip(1).Memory() = ThermostatMode;
    gone.Open(1);
    gone.ports.Setup(1).chipPresent = false;
    EXPECT_EQ(gone.session.ProgramThresholds(27, 19), ProgrammerSession::Programming::NotWritten);
    EXPECT_EQ(gone.ports.Chip(1).Memory(), ThermostatMode);
    EXPECT_FALSE(gone.view.Filtered("error").isEmpty());
}

TEST(ProgrammerSessionProgramThresholds, ALostReadBackIsWrittenAndSaid)
{
    SessionFixture f;
    f.Open(1);
    f.ports.DropEchoAt(ThermostatWriteCharacters + 1);
    EXPECT_EQ(f.session.ProgramThresholds(27, 19), ProgrammerSession::Programming::Written);
    EXPECT_EQ(f.view.Filtered("error"), QStringList{"error The chip on COM1 did not keep the new settings."});
}

struct ReadBackCase {
    const char* name;
    std::size_t drop;  // character whose echo is lost, counted from the command's start
};

class ProgrammerSessionReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ProgrammerSessionReadBackTest, ALostReadBackIsReportedNotIgnored)
{
    SessionFixture f;
    f.Open(1);
    f.ports.DropEchoAt(GetParam().drop);
    f.session.Thermostat();
    EXPECT_EQ(f.view.Filtered("error"), QStringList{"error The chip on COM1 did not keep the new settings."});
    // What was written is in the chip; only its check failed.
    EXPECT_EQ(f.ports.Chip(1).Memory(), (ChipMemory{25, 18, ChipCommands::StatusPOL | ChipCommands::StatusTR}));
    EXPECT_EQ(f.session.Cycle().Step(), 0);
    EXPECT_EQ(f.view.busyDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Reads, ProgrammerSessionReadBackTest,
                         ::testing::Values(ReadBackCase{"ThData", ThermostatWriteCharacters + 1 + 8 + 2},
                                           ReadBackCase{"StatusData", ThermostatWriteCharacters
                                                                          + 2 * RegisterReadCharacters + 1 + 8 + 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgrammerSessionSlowAdapter, NamesTheAdapterAsTooSlow)
{
    SessionFixture f;
    // Resets come back in time, but eight echoes of a byte cannot.
    f.ports.SetEchoDelay(16);
    f.session.OpenPort(1);
    EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Device is not found on COM1."});
    EXPECT_TRUE(f.view.lastErrorDetail.contains("too slowly")) << f.view.lastErrorDetail.toStdString();
    EXPECT_TRUE(f.view.lastErrorDetail.contains("16 ms")) << f.view.lastErrorDetail.toStdString();

    // A port with nothing behind it gets no such line.
    SessionFixture g;
    g.session.OpenPort(4);
    EXPECT_TRUE(g.view.lastErrorDetail.isEmpty());
}

TEST(ProgrammerSessionPorts, PortNotAvailableNamesTheDeviceAndTheReason)
{
    using Condition = PortDiagnosis::Condition;
    struct Case {
        PortDiagnosis diagnosis;
        const char* detail;
    };
    const Case cases[] = {
        {{Condition::NoDevice, 2, 0, "/dev/ttyUSB0"}, "/dev/ttyUSB0: no such device (is the adapter plugged in?)."},
        {{Condition::NoPermission, 13, 0, "/dev/ttyS1"},
         "/dev/ttyS1: permission denied; join the dialout group (sudo adduser $USER dialout), then log in again."},
        {{Condition::Held, 0, 4242, "/dev/ttyS1"}, "/dev/ttyS1: held by process 4242."},
        {{Condition::Held, 0, 0, "/dev/ttyS1"}, "/dev/ttyS1: held by another program."},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.ports.Setup(2).heldElsewhere = true;
        f.adapter.diagnosis = c.diagnosis;
        f.session.OpenPort(2);
        EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Port COM2 is not available."});
        EXPECT_EQ(f.view.lastErrorDetail, QString::fromUtf8(c.detail));
    }
    // The emulated library's own word, through the adapter.
    SessionFixture f;
    f.ports.Setup(2).heldElsewhere = true;
    f.session.OpenPort(2);
    EXPECT_TRUE(f.view.lastErrorDetail.endsWith(": held by another program.")) << f.view.lastErrorDetail.toStdString();
    // A library that cannot tell gives the first line alone.
    SessionFixture g;
    g.ports.Setup(2).heldElsewhere = true;
    g.adapter.diagnosis = std::nullopt;
    g.adapter.silent = true;
    g.session.OpenPort(2);
    EXPECT_TRUE(g.view.lastErrorDetail.isEmpty());
}

// The adapter is pulled while measuring: the port is closed and said to be
// gone once, the ticks stop, and the next start still tries it.
TEST(ProgrammerSessionLostPort, ClosesOnceAndIsRememberedForTheNextStart)
{
    SessionFixture f;
    f.session.ListenForPortChanges();
    f.Open(1);
    f.session.StartMeasuring();
    f.ports.Setup(1).adapterPresent = false;
    f.adapter.lost = true;
    f.adapter.diagnosis = PortDiagnosis{PortDiagnosis::Condition::NoDevice, 2, 0, "/dev/ttyUSB0"};

    const CycleTickResult tick = f.session.Tick();
    EXPECT_FALSE(tick.display.has_value());
    EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Port COM1 is not available."});
    EXPECT_TRUE(f.view.lastErrorDetail.startsWith("/dev/ttyUSB0: "));
    EXPECT_EQ(f.session.State().CurrentPort, 0);
    EXPECT_FALSE(f.session.Measuring());
    EXPECT_FALSE(f.timers.nextTick.has_value());
    EXPECT_EQ(f.session.PortToRemember(), 1);
    EXPECT_TRUE(f.view.calls.contains("disable"));

    // Back again: offered when the menu opens, and chosen, it opens.
    f.view.Take();
    f.adapter.lost = false;
    f.ports.Setup(1).adapterPresent = true;
    f.session.PortsChanged();
    EXPECT_TRUE(f.view.Take().contains("port 1 free"));
    f.session.ChoosePort(1);
    EXPECT_EQ(f.session.State().CurrentPort, 1);
    EXPECT_EQ(f.session.PortToRemember(), 1);
}

TEST(ProgrammerSessionLostPort, ACommandOnAVanishedPortSaysSoInsteadOfNoChip)
{
    SessionFixture f;
    f.Open(1);
    f.ports.Setup(1).adapterPresent = false;
    f.adapter.lost = true;
    f.session.Recall();
    EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Port COM1 is not available."});
    EXPECT_EQ(f.session.State().CurrentPort, 0);
    // A user's own close forgets it.
    f.session.ClosePort();
    EXPECT_EQ(f.session.PortToRemember(), 0);
}

// The adapter is pulled while a command's question is open: the ticks behind
// the box close the port and say so. Yes then does nothing more.
TEST(ProgrammerSessionLostPort, ACommandWhosePortWentDuringItsQuestionDoesNothingMore)
{
    for (const bool thermostat : {true, false}) {
        SCOPED_TRACE(thermostat ? "Thermostat" : "1-Wire");
        SessionFixture f;
        f.Open(1);
        f.session.StartMeasuring();
        f.view.whileAsking = [&f] {
            f.ports.Setup(1).adapterPresent = false;
            f.adapter.lost = true;
            f.session.Tick();
            f.ports.ClearTraffic();
        };
        thermostat ? f.session.Thermostat() : f.session.OneWire();
        EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Port COM1 is not available."});
        EXPECT_TRUE(f.view.Filtered("busy").isEmpty());
        EXPECT_FALSE(f.SentAnything());
        EXPECT_EQ(f.session.State().CurrentPort, 0);
    }
}

// Readings stop while measuring (echoes become late, or the chip goes): after
// three cycles in a row without one, the session says once why, in the words
// of start-up, and again only once a reading has come in between.
TEST(ProgrammerSessionMeasuring, ReadingsThatStopAreSaidOnceAfterThreeCycles)
{
    struct Case {
        const char* name;
        uint32_t echoDelayMs;
        bool chipPresent;
        const char* detail;
    };
    const Case cases[] = {{"slow adapter", 20, true, "too slowly"}, {"chip gone", 0, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        f.Open(1);
        f.session.StartMeasuring();
        // Runs the ticks until count cycles have ended without a reading, or
        // until a reading; false when neither came.
        const auto cycles = [&f](int count, bool untilReading) {
            for (int tick = 0; tick < 100; ++tick) {
                const CycleTickResult r = f.session.Scheduler().Pausing() ? f.session.PauseEnded() : f.session.Tick();
                if (untilReading && !r.logLine.isEmpty())
                    return true;
                if (!untilReading && r.display == TemperatureDisplay::Blank() && --count == 0)
                    return true;
            }
            return false;
        };
        const auto spoil = [&] {
            f.ports.SetEchoDelay(c.echoDelayMs);
            f.ports.Setup(1).chipPresent = c.chipPresent;
        };
        spoil();

        ASSERT_TRUE(cycles(2, false));
        EXPECT_TRUE(f.view.Filtered("error").isEmpty());
        ASSERT_TRUE(cycles(1, false));
        EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Device is not found on COM1."});
        EXPECT_TRUE(f.view.lastErrorDetail.contains(QString::fromLatin1(c.detail)))
            << f.view.lastErrorDetail.toStdString();
        if (*c.detail == '\0') {
            EXPECT_TRUE(f.view.lastErrorDetail.isEmpty());
        }
        ASSERT_TRUE(cycles(5, false));
        EXPECT_EQ(f.view.Take().filter("error").size(), 1);
        EXPECT_TRUE(f.session.Measuring());

        // A reading in between: the next spell is said again.
        f.ports.SetEchoDelay(0);
        f.ports.Setup(1).chipPresent = true;
        ASSERT_TRUE(cycles(1, true));
        spoil();
        ASSERT_TRUE(cycles(2, false));
        EXPECT_TRUE(f.view.Filtered("error").isEmpty());
        ASSERT_TRUE(cycles(1, false));
        EXPECT_EQ(f.view.Filtered("error"), QStringList{"error Device is not found on COM1."});
    }
}

// What waits for the log when the program stops is written within the
// budget it is given, on the session's clock, and no longer.
TEST(ProgrammerSessionLog, FlushLogWritesWhatWaitsWithinItsBudget)
{
    SessionFixture f;
    const std::string path = f.session.Log().Path();
    std::ofstream(path, std::ios::binary).flush();
    f.Open(1);
    f.session.StartMeasuring();
    QByteArray line;
    {
        LockHolder reader(path);
        for (int i = 0; i < MeasurementCycle::ReadStep && line.isEmpty(); ++i)
            line = f.session.Tick().logLine;
        ASSERT_FALSE(line.isEmpty());
        EXPECT_EQ(f.session.LogWaiting(), 1u);

        for (const uint32_t budget : {0u, 1000u}) {
            SCOPED_TRACE(budget);
            const uint32_t before = f.clock.Now();
            EXPECT_EQ(f.session.FlushLog(budget), 1u);
            const uint32_t waited = f.clock.Now() - before;
            EXPECT_GE(waited, budget);
            EXPECT_LT(waited, budget + ProgrammerSession::LogFlushRetryMs + LogQueue::AttemptLockBudgetMs
                                  + ProgrammerSession::LogFlushRetryMs);
        }
    }
    EXPECT_EQ(f.session.FlushLog(0), 0u);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), line.toStdString());
}

// Runs the cycle on until it has taken a reading; its log line.
QByteArray NextReading(SessionFixture& f)
{
    for (int tick = 0; tick < 20; ++tick) {
        const CycleTickResult r = f.session.Scheduler().Pausing() ? f.session.PauseEnded() : f.session.Tick();
        if (!r.logLine.isEmpty())
            return r.logLine;
    }
    ADD_FAILURE() << "no reading";
    return {};
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A reading that met another program's lock waits; no measuring tick comes
// after Stop, in the pause or once the port is closed or gone, so the retry
// timer's calls write it as soon as the lock is let go.
TEST(ProgrammerSessionLog, AWaitingReadingIsRetriedWhenNoTickIsDue)
{
    struct Case {
        const char* name;
        std::function<void(SessionFixture&)> then;
    };
    const Case cases[] = {
        {"Stop", [](SessionFixture& f) { f.session.StopMeasuring(); }},
        {"pause", [](SessionFixture&) {}},
        {"Close Port", [](SessionFixture& f) { f.session.ClosePort(); }},
        {"port gone",
         [](SessionFixture& f) {
             f.ports.Setup(1).adapterPresent = false;
             f.adapter.lost = true;
             f.session.Tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        const std::string path = f.session.Log().Path();
        std::ofstream(path, std::ios::binary).flush();
        f.Open(1);
        f.session.StartMeasuring();
        auto holder = std::make_unique<LockHolder>(path);
        const QByteArray line = NextReading(f);
        ASSERT_EQ(f.session.LogWaiting(), 1u);
        c.then(f);
        EXPECT_EQ(f.session.LogWaiting(), 1u) << "a reading already taken is kept";

        const ProgrammerSession::LogReport held = f.session.RetryLog();
        EXPECT_TRUE(held.text.isEmpty()) << held.text.toStdString();
        EXPECT_EQ(f.session.LogWaiting(), 1u);
        EXPECT_EQ(FileBytes(path), "");

        holder.reset();
        EXPECT_TRUE(f.session.RetryLog().text.isEmpty());
        EXPECT_EQ(f.session.LogWaiting(), 0u);
        EXPECT_EQ(FileBytes(path), line.toStdString());
        EXPECT_TRUE(f.session.RetryLog().text.isEmpty());
        EXPECT_EQ(FileBytes(path), line.toStdString());
    }
}

// The log removed while a reading waits after Stop: no later reading would
// say that logging went off, so the retry does.
TEST(ProgrammerSessionLog, ARetryThatGivesUpSaysWhy)
{
    SessionFixture f;
    const std::string path = f.session.Log().Path();
    std::ofstream(path, std::ios::binary).flush();
    f.Open(1);
    f.session.StartMeasuring();
    {
        LockHolder holder(path);
        NextReading(f);
        f.session.StopMeasuring();
        ASSERT_EQ(std::remove(path.c_str()), 0);
    }
    const ProgrammerSession::LogReport report = f.session.RetryLog();
    EXPECT_EQ(report.text, TemperatureLog::FileNotFoundText);
    EXPECT_EQ(report.detail.toStdString(), f.session.Log().AbsolutePath());
    EXPECT_EQ(f.session.LogWaiting(), 0u);
    EXPECT_TRUE(f.session.RetryLog().text.isEmpty());
}

// At exit the waiting readings are written, waiting for the log up to
// LogWaitAtExitMs on the session's clock under the hourglass; those that
// cannot be are given up and counted, with the reason and the log's path.
TEST(ProgrammerSessionLog, AtExitWaitingReadingsAreWrittenOrCounted)
{
    enum class Meanwhile { LockLetGoAfter2s, LockKept, LogRemoved };
    struct Case {
        const char* name;
        int readings;
        Meanwhile meanwhile;
        bool written;
        const char* text;
    };
    const Case cases[] = {
        {"lock let go within the wait", 2, Meanwhile::LockLetGoAfter2s, true, ""},
        {"one kept", 1, Meanwhile::LockKept, false,
         "1 reading was not written to the temperature log. The temperature log is in use by another program."},
        {"two kept", 2, Meanwhile::LockKept, false,
         "2 readings were not written to the temperature log. The temperature log is in use by another program."},
        {"log removed", 1, Meanwhile::LogRemoved, false,
         "1 reading was not written to the temperature log. File not found."},
    };
    constexpr uint32_t LetGoAfterMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        const std::string path = f.session.Log().Path();
        std::ofstream(path, std::ios::binary).flush();
        f.Open(1);
        f.session.StartMeasuring();
        auto holder = std::make_unique<LockHolder>(path);
        QByteArray lines;
        for (int i = 0; i < c.readings; ++i)
            lines += NextReading(f);
        ASSERT_EQ(f.session.LogWaiting(), static_cast<size_t>(c.readings));
        f.session.StopMeasuring();
        f.view.Take();

        const uint32_t start = f.clock.Now();
        f.clock.whileSleeping = [&] {
            if (c.meanwhile == Meanwhile::LockLetGoAfter2s && f.clock.Now() - start >= LetGoAfterMs)
                holder.reset();
            if (c.meanwhile == Meanwhile::LogRemoved)
                std::remove(path.c_str());
            EXPECT_EQ(f.view.busyDepth, 1) << "the hourglass while waiting";
        };
        const ProgrammerSession::LogReport report = f.session.WriteLogAtExit();
        f.clock.whileSleeping = nullptr;
        const uint32_t waited = f.clock.Now() - start;

        EXPECT_EQ(report.text.toStdString(), c.text);
        EXPECT_EQ(f.view.Take(), (QStringList{"busy", "idle"}));
        EXPECT_EQ(f.session.LogWaiting(), 0u);
        if (c.written) {
            EXPECT_GE(waited, LetGoAfterMs);
            EXPECT_LT(waited, ProgrammerSession::LogWaitAtExitMs);
            EXPECT_EQ(FileBytes(path), lines.toStdString());
            continue;
        }
        EXPECT_EQ(report.detail.toStdString(), f.session.Log().AbsolutePath());
        if (c.meanwhile == Meanwhile::LockKept) {
            EXPECT_GE(waited, ProgrammerSession::LogWaitAtExitMs);
            EXPECT_LT(waited, ProgrammerSession::LogWaitAtExitMs + 2 * ProgrammerSession::LogFlushRetryMs
                                  + LogQueue::AttemptLockBudgetMs);
            // Given up: nothing writes them behind the box that says so.
            holder.reset();
            EXPECT_TRUE(f.session.RetryLog().text.isEmpty());
            EXPECT_EQ(FileBytes(path), "");
        }
    }
}

TEST(ProgrammerSessionLog, AtExitNothingWaitingMeansNoWaitAndNoReport)
{
    SessionFixture f;
    std::ofstream(f.session.Log().Path(), std::ios::binary).flush();
    f.Open(1);
    f.session.StartMeasuring();
    NextReading(f);
    f.session.StopMeasuring();
    f.view.Take();
    const uint32_t start = f.clock.Now();
    EXPECT_TRUE(f.session.WriteLogAtExit().text.isEmpty());
    EXPECT_EQ(f.clock.Now(), start);
    EXPECT_TRUE(f.view.Take().isEmpty());
}

// One writer per log: Start makes this program the log's writer on its port,
// and is refused, with the other logger named, while another one writes it.
TEST(ProgrammerSessionLogClaim, StartIsRefusedWhileAnotherLoggerWritesTheLog)
{
    SessionFixture f;
    const std::string path = f.session.Log().Path();
    std::ofstream(path, std::ios::binary).flush();
    f.Open(2);
    {
        ClaimHolder other(path, LogClaim::Program::TervaloCli, 1);
        ASSERT_TRUE(other.Claimed());
        EXPECT_FALSE(f.session.StartMeasuring());
        EXPECT_FALSE(f.session.Measuring());
        EXPECT_EQ(f.view.Take(), QStringList{QStringLiteral("error The temperature log \"%1\" is being written by "
                                                            "tervalo-cli on COM1 (process %2).")
                                                 .arg(QString::fromStdString(path))
                                                 .arg(other.Pid())});
        EXPECT_FALSE(f.session.Log().Claimed());
    }
    EXPECT_TRUE(f.session.StartMeasuring());
    EXPECT_TRUE(f.session.Log().Claimed());
    LogClaim second;
    const LogClaim::Outcome refused = second.Take(path, LogClaim::Program::TervaloCli, 1);
    EXPECT_EQ(refused.status, LogClaim::Status::HeldElsewhere);
    EXPECT_EQ(refused.holder.program, LogClaim::Program::Tervalo);
    EXPECT_EQ(refused.holder.port, 2);

    // Claimed again on another port (readings of the last one still
    // waiting, say): the claim names the new one.
    EXPECT_TRUE(f.session.ClaimLog(3));
    EXPECT_EQ(second.Take(path, LogClaim::Program::TervaloCli, 1).holder.port, 3);
}

// A window that stopped measuring is no longer a writer once its waiting
// readings are written: until then it keeps the log.
TEST(ProgrammerSessionLogClaim, StopLetsTheLogGoOnceNoReadingWaits)
{
    SessionFixture f;
    const std::string path = f.session.Log().Path();
    std::ofstream(path, std::ios::binary).flush();
    f.Open(1);
    ASSERT_TRUE(f.session.StartMeasuring());
    {
        LockHolder reader(path);
        ASSERT_FALSE(NextReading(f).isEmpty());
        f.session.StopMeasuring();
        EXPECT_EQ(f.session.LogWaiting(), 1u);
        EXPECT_TRUE(f.session.Log().Claimed());
    }
    EXPECT_EQ(f.session.FlushLog(0), 0u);
    EXPECT_FALSE(f.session.Log().Claimed());
    LogClaim other;
    EXPECT_EQ(other.Take(path, LogClaim::Program::TervaloCli, 3).status, LogClaim::Status::Claimed);

    // Stopped with nothing waiting: let go at once.
    other.Release();
    ASSERT_TRUE(f.session.StartMeasuring());
    EXPECT_TRUE(f.session.Log().Claimed());
    f.session.StopMeasuring();
    EXPECT_FALSE(f.session.Log().Claimed());
}

// A log made while measuring (created by the user, or anew after it was
// moved away) is claimed when a reading is first written to it.
TEST(ProgrammerSessionLogClaim, ALogMadeWhileMeasuringIsClaimedAtItsFirstReading)
{
    SessionFixture f;
    const std::string path = f.session.Log().Path();
    f.Open(1);
    ASSERT_TRUE(f.session.StartMeasuring());
    EXPECT_FALSE(f.session.Log().Claimed());
    for (const bool moveAway : {false, true}) {
        SCOPED_TRACE(moveAway);
        if (moveAway)
            std::filesystem::rename(path, path + ".1");
        std::ofstream(path, std::ios::binary).flush();
        LogClaim other;
        ASSERT_FALSE(NextReading(f).isEmpty());
        EXPECT_TRUE(f.session.Log().Claimed());
        EXPECT_EQ(other.Take(path, LogClaim::Program::TervaloCli, 3).status, LogClaim::Status::HeldElsewhere);
        EXPECT_EQ(std::filesystem::file_size(path), 24u);  // the one reading
    }
}

}  // namespace
