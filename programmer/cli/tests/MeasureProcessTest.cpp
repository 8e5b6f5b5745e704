// tervalo-cli measure from outside, in real time over the virtual serial
// library: the log it leaves, its cadence, a report run beside it on the same
// log, and stop signals in the middle of a cycle. A reading comes every
// 10.5 s, so these take tens of seconds; they run alone, or their timers
// would be starved.

#include "CliProcessFixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Result = ChildProcess::Result;

const QRegularExpression LogLine(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d -?\d\d$)"));

QDateTime StampOf(const std::string& line)
{
    return QDateTime::fromString(QString::fromStdString(line.substr(0, 19)), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

class MeasureProcessTest : public CliProcessFixture {
protected:
    // The virtual library writes the holder's process number into the
    // port's lock file while the port is open.
    bool WaitUntilHeld(int port, pid_t pid) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const std::string holder = std::to_string(pid);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string text = Read(Ports() / ("COM" + std::to_string(port) + ".lock"));
            if (text.substr(0, text.find_first_of("\r\n")) == holder)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(MeasureProcessTest, ThreeReadingsLeaveTheLogAsTheWindowWould)
{
    Write(Ports() / "ports.conf", "COM1=chip temp=23\n");
    Write(ChipFile(1), ChipText(25, 18, 2));
    const auto start = std::chrono::steady_clock::now();
    const Result run =
        ChildProcess::Run(Cli({"measure", "--port", "COM1", "--count", "3", "--log", "room.txt", "--json"}));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> logged = Lines(Read(Work() / "room.txt"), "\r\n");
    const std::vector<std::string> printed = Lines(run.out, "\n");
    ASSERT_EQ(logged.size(), 3U);
    ASSERT_EQ(printed.size(), 3U);
    for (size_t i = 0; i < logged.size(); ++i) {
        EXPECT_TRUE(LogLine.match(QString::fromStdString(logged[i])).hasMatch()) << logged[i];
        EXPECT_EQ(logged[i].substr(20), "23");
        const QJsonObject reading = QJsonDocument::fromJson(QByteArray::fromStdString(printed[i])).object();
        EXPECT_EQ(reading["line"].toString().toStdString(), logged[i]);
        EXPECT_EQ(reading["temperature"].toInt(), 23);
        EXPECT_EQ(reading["log"].toString(), "written");
    }
    // The window's cadence: 10.5 s, seen through whole seconds.
    for (size_t i = 1; i < logged.size(); ++i) {
        const qint64 gap = StampOf(logged[i - 1]).secsTo(StampOf(logged[i]));
        EXPECT_GE(gap, 10);
        EXPECT_LE(gap, 12);
    }
    EXPECT_GE(took, 22s);
    EXPECT_LT(took, 40s);
    // Measuring reads, never writes, the chip's memory; the run's private
    // folder is gone.
    EXPECT_EQ(Read(ChipFile(1)), ChipText(25, 18, 2));
    EXPECT_TRUE(std::filesystem::is_empty(Tmp()));
}

TEST_F(MeasureProcessTest, EveryReadingLandsOnceWhileReportsRunOnTheSameLog)
{
    // The earlier readings' temperature: whichever window the new ones fall
    // in, the averages before them stay what they were.
    Write(Ports() / "ports.conf", "COM1=chip temp=21\n");
    // A day of earlier readings, so that a report run holds the log's lock
    // for a while.
    const QDateTime earlier(QDate(2005, 3, 14), QTime(0, 0, 0));
    std::string history;
    for (int i = 0; i < 8640; ++i)
        history += earlier.addSecs(10 * i).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toStdString() + " 21\r\n";
    const std::filesystem::path log = Work() / "История.txt";
    Write(log, history);

    const ChildProcess::Options report{{AVERLIN_REPORT_PATH}, {"LC_ALL=C"}, Work().string(), {}};
    const Result baseline = ChildProcess::Run(report);
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    const std::string baselineReport = Read(Work() / "t.txt");
    ASSERT_FALSE(baselineReport.empty());

    ChildProcess measuring(Cli({"measure", "--port", "COM1", "--count", "3"}));
    int reports = 0;
    // A short breath between runs leaves the other core to the measurement.
    while (!measuring.WaitForLines(3, 20ms)) {
        const Result run = ChildProcess::Run(report);
        ASSERT_EQ(run.status, 0) << run.err;
        ++reports;
        // Whole every time: what was there before, then whole lines.
        const std::string text = Read(Work() / "t.txt");
        ASSERT_EQ(text.substr(0, baselineReport.size()), baselineReport);
        Lines(text, "\r\n");
    }
    const Result measured = measuring.Wait(60s);
    EXPECT_EQ(measured.status, 0) << measured.err;
    EXPECT_EQ(measured.err, "");
    EXPECT_GT(reports, 10);

    const std::vector<std::string> printed = Lines(measured.out, "\n");
    ASSERT_EQ(printed.size(), 3U);
    std::string expected = history;
    for (const std::string& line : printed)
        expected += line + "\r\n";
    EXPECT_EQ(Read(log), expected);
}

TEST_F(MeasureProcessTest, StopSignalsInTheMiddleOfACycleLeaveOnlyWholeLines)
{
    // Four runs at once, each stopped at another point of its first cycle:
    // soon after the start, during the conversion, about when the reading is
    // taken, and in the pause after it. (Late echoes would make the bus work
    // longer, but four runs polling for them on two cores miss their
    // deadlines.)
    Write(Ports() / "ports.conf", "COM1=chip temp=23\nCOM2=chip temp=-7\nCOM3=chip temp=5\nCOM4=chip temp=19\n");
    struct Stop {
        int signal;
        std::chrono::milliseconds after;
    };
    const std::vector<Stop> stops = {{SIGTERM, 100ms}, {SIGINT, 700ms}, {SIGTERM, 1750ms}, {SIGTERM, 3500ms}};
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (size_t i = 0; i < stops.size(); ++i) {
        const std::string port = "COM" + std::to_string(i + 1);
        runs.push_back(std::make_unique<ChildProcess>(Cli({"measure", "--port", port, "--log", port + ".txt"})));
    }
    // Timed from when every run holds its port: its stop signals are caught
    // from before the port is opened.
    for (size_t i = 0; i < runs.size(); ++i)
        ASSERT_TRUE(WaitUntilHeld(static_cast<int>(i + 1), runs[i]->Pid())) << "COM" << i + 1;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < stops.size(); ++i) {
        std::this_thread::sleep_until(start + stops[i].after);
        runs[i]->Signal(stops[i].signal);
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Result run = runs[i]->Wait(10s);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string port = "COM" + std::to_string(i + 1);
        const std::vector<std::string> logged = Lines(Read(Work() / (port + ".txt")), "\r\n");
        EXPECT_EQ(Lines(run.out, "\n"), logged);
        EXPECT_LE(logged.size(), 1U);
        for (const std::string& line : logged)
            EXPECT_TRUE(LogLine.match(QString::fromStdString(line)).hasMatch()) << line;
    }
    // The run stopped in its pause had its reading.
    EXPECT_EQ(Lines(Read(Work() / "COM4.txt"), "\r\n").size(), 1U);
    // Ended between two bus operations, not at the end of the pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, stops.back().after + 3s);
    const Result ports = Run({"ports"});
    for (int port = 1; port <= 4; ++port)
        EXPECT_NE(ports.out.find("/COM" + std::to_string(port) + "  free\n"), std::string::npos) << ports.out;
}

// A stop signal while a reading waits for the log: the run waits for the
// lock longer than a report run could hold it (here 4 s, by this process),
// writes the reading and ends as a success, as the service manager expects
// of a stop.
TEST_F(MeasureProcessTest, AStopWaitsForTheLogToWriteTheReadingStillWaiting)
{
    Write(Ports() / "ports.conf", "COM1=chip temp=23\n");
    Write(Work() / "room.txt", "");
    const int held = ::open((Work() / "room.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ChildProcess run(Cli({"measure", "--port", "COM1", "--log", "room.txt", "--json"}));
    ASSERT_TRUE(run.WaitForLines(1, 20s)) << run.Out();
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(run.Out())).object()["log"].toString(), "waiting");
    run.Signal(SIGTERM);
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(Read(Work() / "room.txt"), "");
    ::close(held);

    const Result stopped = run.Wait(10s);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.err, "");
    const std::vector<std::string> logged = Lines(Read(Work() / "room.txt"), "\r\n");
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_TRUE(LogLine.match(QString::fromStdString(logged[0])).hasMatch()) << logged[0];
}

// One writer per log: a second logger on the same log, on another port, is
// refused at once, naming the first, before it touches its port; the first
// goes on, and a report run reads the log meanwhile as ever.
TEST_F(MeasureProcessTest, ASecondLoggerOnTheSameLogIsRefusedAtOnce)
{
    Write(Ports() / "ports.conf", "COM1=chip temp=23\nCOM2=chip temp=-7\n");
    const std::filesystem::path log = Work() / "История.txt";
    Write(log, "");
    ChildProcess first(Cli({"measure", "--port", "COM1"}));
    ASSERT_TRUE(WaitUntilHeld(1, first.Pid()));

    const auto start = std::chrono::steady_clock::now();
    const Result second = Run({"measure", "--port", "COM2"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "tervalo-cli measure: The temperature log \"" + log.string()
                              + "\" is being written by tervalo-cli on COM1 (process " + std::to_string(first.Pid())
                              + ").\n");
    EXPECT_EQ(second.out, "");

    ASSERT_TRUE(first.WaitForLines(1, 20s));
    const Result report = ChildProcess::Run({{AVERLIN_REPORT_PATH}, {"LC_ALL=C"}, Work().string(), {}});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(std::filesystem::exists(Work() / "t.txt"));
    first.Signal(SIGTERM);
    const Result stopped = first.Wait(10s);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(Lines(Read(log), "\r\n"), Lines(stopped.out, "\n"));
    // Only the log and the report in its folder: the claim leaves nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Work()), std::filesystem::directory_iterator()), 2);
}

// The session is given the log: a run makes nothing of its own in the
// temporary folder, so one that is killed leaves nothing there either.
TEST_F(MeasureProcessTest, ARunLeavesNothingInTheTemporaryFolderEvenWhenKilled)
{
    Write(Ports() / "ports.conf", "COM1=chip temp=23\nCOM2=chip temp=21\n");
    ChildProcess stopped(Cli({"measure", "--port", "COM1", "--log", "room.txt"}));
    ChildProcess killed(Cli({"measure", "--port", "COM2", "--log", "hall.txt"}));
    ASSERT_TRUE(WaitUntilHeld(1, stopped.Pid()));
    ASSERT_TRUE(WaitUntilHeld(2, killed.Pid()));
    EXPECT_TRUE(std::filesystem::is_empty(Tmp()));
    stopped.Signal(SIGTERM);
    killed.Signal(SIGKILL);
    EXPECT_EQ(stopped.Wait(10s).status, 0);
    EXPECT_EQ(killed.Wait(10s).status, 128 + SIGKILL);
    EXPECT_TRUE(std::filesystem::is_empty(Tmp()));
    EXPECT_TRUE(std::filesystem::exists(Work() / "room.txt"));
    EXPECT_TRUE(std::filesystem::exists(Work() / "hall.txt"));
}

}  // namespace
