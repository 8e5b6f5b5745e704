#include "MeasureRun.h"

#include "ChipCommands.h"
#include "EmulatedLibrary.h"
#include "LogLockHolder.h"
#include "LogQueue.h"
#include "LogTarget.h"
#include "MessagePrinter.h"
#include "ProgrammerSession.h"
#include "SilentComChangeNotifier.h"
#include "TemperatureLog.h"
#include "TerminalConfirmation.h"
#include "TerminalView.h"
#include "VirtualCycleTimers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using comvirt::TrafficEvent;

const QDateTime RunStart = QDateTime(QDate(2005, 3, 14), QTime(12, 30, 5));
constexpr int Port = 1;
// Enough timer events for a few hundred readings; a run that never ends is a
// failure, not a hang.
constexpr int MostEvents = 20000;

std::vector<std::string> Lines(const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + end.size();
    }
    EXPECT_EQ(start, text.size()) << "a line without its end: " << text.substr(start);
    return lines;
}

// measure's run on virtual timers over the emulated ports: COM1 and COM2
// with a chip at 23 degrees, COM3 an adapter without one. The log is
// "room.txt" in a fresh folder, given as --log would give it; the time of
// day follows the virtual timers from RunStart.
struct MeasureFixture {
    QTemporaryDir dir;
    EmulatedLibrary library;
    VirtualCycleTimers timers;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    TerminalConfirmation noQuestions{false, false, in, err};
    TerminalView view{noQuestions};
    SilentComChangeNotifier notifier;
    MessagePrinter errors{err, QStringLiteral("tervalo-cli measure: ")};
    std::optional<LogTarget> target;
    std::optional<ProgrammerSession> session;
    std::optional<MeasureRun> run;

    explicit MeasureFixture(std::optional<QString> log = QStringLiteral("room.txt"))
    {
        for (const int port : {1, 2})
            library.ports.Chip(port).SetFixedTemperature(23);
        library.ports.Setup(3).chipPresent = false;
        auto prepared = LogTarget::Prepare(log ? std::optional(dir.filePath(*log)) : std::nullopt);
        if (const auto* error = std::get_if<QString>(&prepared))
            ADD_FAILURE() << error->toStdString();
        else
            target.emplace(std::move(std::get<LogTarget>(prepared)));
    }

    std::string LogPath() const { return dir.filePath("room.txt").toStdString(); }

    bool Start(MeasureRun::Settings settings, int port = Port)
    {
        session.emplace(
            ProgrammerSession::Services{library.adapter, library.clock, notifier, timers, target->LogPath(),
                                        [this] { return RunStart.addMSecs(static_cast<qint64>(timers.now)); },
                                        target->Missing(), LogClaim::Program::TervaloCli},
            view);
        run.emplace(*session, view, out, errors, settings, *target);
        return run->Start(port);
    }

    // Fires the timer that falls due first, as the event loop would, and
    // gives its outcome to the run; false once the run is over.
    bool Fire()
    {
        const bool pauseFirst = timers.pauseEnd && (!timers.nextTick || *timers.pauseEnd <= *timers.nextTick);
        if (pauseFirst) {
            timers.now = *timers.pauseEnd;
            timers.pauseEnd.reset();
            return run->Take(session->PauseEnded());
        }
        if (!timers.nextTick) {
            ADD_FAILURE() << "no timer armed while the run goes on";
            return false;
        }
        // A repeating timer: armed again before its handler runs.
        timers.now = *timers.nextTick;
        timers.nextTick = timers.now + timers.interval;
        return run->Take(session->Tick());
    }

    void RunToEnd()
    {
        for (int i = 0; i < MostEvents; ++i) {
            if (!Fire())
                return;
        }
        ADD_FAILURE() << "the run did not end";
    }

    // Runs until the run has taken n more readings.
    void RunReadings(uint32_t n)
    {
        const uint32_t until = run->Readings() + n;
        for (int i = 0; i < MostEvents && run->Readings() < until; ++i)
            ASSERT_TRUE(Fire());
        ASSERT_EQ(run->Readings(), until);
    }

    std::string Log() const
    {
        std::ifstream file(LogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    size_t TrafficSize() const { return library.ports.Traffic().size(); }
};

TEST(MeasureRun, ThreeReadingsAtTheWindowsCadenceLandInTheLogAndOnStandardOutput)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({3, false}));
    f.RunToEnd();

    // Six ticks of 300 ms to the first reading, then the 9 s pause and six
    // ticks again: one every 10.5 s.
    const std::vector<std::string> expected = {"14.03.2005 12:30:06 23", "14.03.2005 12:30:17 23",
                                               "14.03.2005 12:30:27 23"};
    EXPECT_EQ(Lines(f.Log(), "\r\n"), expected);
    EXPECT_EQ(Lines(f.out.str(), "\n"), expected);
    EXPECT_EQ(f.err.str(), "");
    EXPECT_EQ(f.run->Status(), 0);
    // Stopped with nothing armed: no bus work after the last reading.
    EXPECT_FALSE(f.session->Measuring());
    EXPECT_FALSE(f.timers.nextTick);
    EXPECT_FALSE(f.timers.pauseEnd);
}

TEST(MeasureRun, JsonGivesOneObjectPerReading)
{
    MeasureFixture f;
    f.library.ports.Chip(Port).SetFixedTemperature(-5);
    ASSERT_TRUE(f.Start({2, true}));
    f.RunToEnd();

    const std::vector<std::string> lines = Lines(f.out.str(), "\n");
    ASSERT_EQ(lines.size(), 2U);
    const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object();
    EXPECT_EQ(first["port"].toString(), "COM1");
    EXPECT_EQ(first["temperature"].toInt(), -5);
    EXPECT_EQ(first["line"].toString(), "14.03.2005 12:30:06 -05");
    EXPECT_EQ(first["log"].toString(), "written");
    EXPECT_FALSE(first.contains("logError"));
    // Local time with the offset it had, whatever the zone.
    const QDateTime time = QDateTime::fromString(first["time"].toString(), Qt::ISODate);
    EXPECT_EQ(time, RunStart.addSecs(1)) << first["time"].toString().toStdString();
    EXPECT_EQ(Lines(f.Log(), "\r\n").size(), 2U);
}

TEST(MeasureRun, AReadingThatMeetsAReaderWaitsAndGoesInBeforeTheNext)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, true}));
    f.RunReadings(1);
    {
        LockHolder reader(f.LogPath());
        f.RunReadings(1);
        EXPECT_EQ(Lines(f.Log(), "\r\n").size(), 1U);
    }
    f.RunReadings(1);
    f.run->Stop();

    const std::vector<std::string> logged = Lines(f.Log(), "\r\n");
    EXPECT_EQ(logged,
              (std::vector<std::string>{"14.03.2005 12:30:06 23", "14.03.2005 12:30:17 23", "14.03.2005 12:30:27 23"}));
    const std::vector<std::string> printed = Lines(f.out.str(), "\n");
    ASSERT_EQ(printed.size(), 3U);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(printed[1])).object()["log"].toString(), "waiting");
    EXPECT_EQ(f.err.str(), "");
    EXPECT_EQ(f.run->Status(), 0);
}

TEST(MeasureRun, AReadingStillWaitingIsWrittenBeforeTheRunEnds)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, false}));
    LockHolder reader(f.LogPath());
    f.RunReadings(1);
    EXPECT_EQ(f.Log(), "");
    reader.Release();
    f.run->Stop();
    EXPECT_EQ(f.Log(), "14.03.2005 12:30:06 23\r\n");
    EXPECT_EQ(f.run->Status(), 0);
}

TEST(MeasureRun, AReadingThatCannotBeWrittenBeforeTheEndIsSaidAndFailsTheRun)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({1, false}));
    LockHolder reader(f.LogPath());
    f.RunToEnd();
    EXPECT_EQ(f.Log(), "");
    EXPECT_EQ(f.out.str(), "14.03.2005 12:30:06 23\n");
    EXPECT_EQ(f.err.str(),
              "tervalo-cli measure: 1 reading(s) could not be logged before the end\n  " + f.LogPath() + "\n");
    EXPECT_EQ(f.run->Status(), 1);
}

TEST(MeasureRun, TheLastWritesWaitTheirBudgetAndNoLonger)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, false}));
    LockHolder reader(f.LogPath());
    f.RunReadings(1);
    const uint32_t before = f.library.clock.Now();
    f.run->Stop();
    const uint32_t waited = f.library.clock.Now() - before;
    EXPECT_GE(waited, MeasureRun::FinalWriteBudgetMs);
    EXPECT_LT(waited, MeasureRun::FinalWriteBudgetMs + MeasureRun::FinalWriteRetryMs + LogQueue::AttemptLockBudgetMs
                          + MeasureRun::FinalWriteRetryMs);
    EXPECT_EQ(f.run->Status(), 1);
}

// The service manager kills a run whose stop outlasts the unit's
// TimeoutStopSec=; the last writes must end well before that.
TEST(MeasureRun, TheServiceGivesAStopMoreTimeThanTheLastWrites)
{
    std::ifstream unit(TERVALO_LOG_UNIT_PATH);
    ASSERT_TRUE(unit) << TERVALO_LOG_UNIT_PATH;
    const std::string key = "TimeoutStopSec=";
    std::optional<std::string> timeout;
    for (std::string line; std::getline(unit, line);) {
        if (line.rfind(key, 0) == 0)
            timeout = line.substr(key.size());
    }
    ASSERT_TRUE(timeout) << "the unit leaves the stop's time to the system's default";
    EXPECT_EQ(*timeout, std::to_string(MeasureRun::ServiceStopTimeoutMs / 1000) + "s");
}

TEST(MeasureRun, WithoutLogOptionAMissingLogMeansLoggingIsOff)
{
    const QString previous = QDir::currentPath();
    QTemporaryDir work;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    {
        MeasureFixture f(std::nullopt);
        ASSERT_TRUE(f.Start({0, true}));
        f.RunReadings(1);
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(f.out.str())).object()["log"].toString(), "off");
        EXPECT_FALSE(QFile::exists(work.filePath(TemperatureLog::FileName)));

        // Created by the user: logging is on from the next reading.
        std::ofstream(work.filePath(TemperatureLog::FileName).toStdString());
        f.RunReadings(1);
        f.run->Stop();
        std::ifstream file(work.filePath(TemperatureLog::FileName).toStdString(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "14.03.2005 12:30:17 23\r\n");
        EXPECT_EQ(f.err.str(), "");
        EXPECT_EQ(f.run->Status(), 0);
    }
    EXPECT_TRUE(QDir::setCurrent(previous));
}

TEST(MeasureRun, ALogNamedByOptionIsMadeAgainWhenItGoesMissing)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, false}));
    f.RunReadings(1);
    fs::rename(f.LogPath(), f.LogPath() + ".1");
    f.RunReadings(1);
    f.run->Stop();
    EXPECT_EQ(f.Log(), "14.03.2005 12:30:17 23\r\n");
    EXPECT_EQ(f.err.str(), "");
    EXPECT_EQ(f.run->Status(), 0);
}

TEST(MeasureRun, ALogThatCannotBeWrittenIsSaidForEveryReadingAndFailsTheRun)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, true}));
    f.RunReadings(1);
    fs::remove(f.LogPath());
    fs::create_directory(f.LogPath());
    f.RunReadings(2);
    f.run->Stop();

    // Still measured and printed: nothing is lost from standard output.
    const std::vector<std::string> printed = Lines(f.out.str(), "\n");
    ASSERT_EQ(printed.size(), 3U);
    const QJsonObject failed = QJsonDocument::fromJson(QByteArray::fromStdString(printed[2])).object();
    EXPECT_EQ(failed["log"].toString(), "failed");
    EXPECT_FALSE(failed["logError"].toString().isEmpty());
    const std::string said = "tervalo-cli measure: the reading was not logged: ";
    const std::vector<std::string> errors = Lines(f.err.str(), "\n");
    ASSERT_EQ(errors.size(), 4U) << f.err.str();
    EXPECT_EQ(errors[0].substr(0, said.size()), said);
    EXPECT_EQ(errors[1], "  " + f.LogPath());
    EXPECT_EQ(f.run->Status(), 1);
}

TEST(MeasureRun, AChipThatStopsAnsweringIsSaidOnceAndMeasuringGoesOn)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, false}));
    f.RunReadings(1);
    f.library.ports.Setup(Port).chipPresent = false;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(f.Fire());
    EXPECT_EQ(f.err.str(), "tervalo-cli measure: Device is not found on COM1.\n");
    f.library.ports.Setup(Port).chipPresent = true;
    f.RunReadings(1);
    f.run->Stop();
    EXPECT_EQ(Lines(f.Log(), "\r\n").size(), 2U);
    EXPECT_EQ(f.run->Status(), 0);
}

TEST(MeasureRun, APortThatGoesAwayEndsTheRunAsAFailure)
{
    MeasureFixture f;
    ASSERT_TRUE(f.Start({0, false}));
    f.RunReadings(1);
    f.library.ports.Setup(Port).exists = false;
    f.RunToEnd();
    EXPECT_EQ(f.err.str(),
              "tervalo-cli measure: Port COM1 is not available.\n"
              "  virtual:COM1: no such device (is the adapter plugged in?).\n");
    EXPECT_EQ(f.run->Status(), 1);
    EXPECT_EQ(f.session->State().CurrentPort, 0);
    EXPECT_EQ(Lines(f.Log(), "\r\n").size(), 1U);
}

TEST(MeasureRun, AStopBetweenTicksEndsWithoutFurtherBusWork)
{
    for (const int ticks : {1, 5, 6, 7}) {
        SCOPED_TRACE(ticks);
        MeasureFixture f;
        ASSERT_TRUE(f.Start({0, false}));
        for (int i = 0; i < ticks; ++i)
            ASSERT_TRUE(f.Fire());
        f.run->Stop();
        EXPECT_TRUE(f.run->Over());
        EXPECT_FALSE(f.session->Measuring());
        EXPECT_FALSE(f.timers.nextTick);
        EXPECT_FALSE(f.timers.pauseEnd);
        // A timeout already on its way does nothing.
        const size_t traffic = f.TrafficSize();
        EXPECT_FALSE(f.run->Take(f.session->Tick()));
        EXPECT_FALSE(f.run->Take(f.session->PauseEnded()));
        EXPECT_EQ(f.TrafficSize(), traffic);
        EXPECT_EQ(f.Log(), ticks >= 6 ? "14.03.2005 12:30:06 23\r\n" : "");
        EXPECT_EQ(f.run->Status(), 0);
    }
}

TEST(MeasureRun, NoRunWithoutThePortOrTheChip)
{
    struct Case {
        int port;
        std::string error;
    };
    for (const Case& c : {Case{3, "tervalo-cli measure: Device is not found on COM3.\n"},
                          Case{2,
                               "tervalo-cli measure: Port COM2 is not available.\n"
                               "  virtual:COM2: held by another program.\n"}}) {
        MeasureFixture f;
        f.library.ports.Setup(2).heldElsewhere = true;
        EXPECT_FALSE(f.Start({0, false}, c.port));
        EXPECT_TRUE(f.run->Over());
        EXPECT_EQ(f.err.str(), c.error);
        EXPECT_EQ(f.run->Status(), 1);
        EXPECT_FALSE(f.timers.nextTick);
    }
}

}  // namespace
