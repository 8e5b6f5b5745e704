// The headless command from outside: files, standard error, exit status.

#include "InstalledLocales.h"
#include "LogText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installedlocales::Installed;
using installedlocales::NotInstalled;
using logtext::Line;
using logtext::Log;
using logtext::ReportLine;

constexpr char LogName[] = "История.txt";
constexpr char ReportName[] = "t.txt";
// What a run leaves for the next one to go on from.
constexpr char StateName[] = ".t.txt.state";
constexpr char OldReport[] = "an earlier report\r\n";

struct Outcome {
    int exitStatus = -1;
    std::string standardError;
};

struct RunOptions {
    const char* locale = "C";
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::vector<std::string> arguments = {};
};

class AverlinReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "averlin-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = fs::canonical(pattern);
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const fs::path& name, const std::string& bytes) const
    {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& name) const
    {
        std::ifstream file(directory_ / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    std::string LogPath() const { return (directory_ / LogName).string(); }
    std::string ReportPath() const { return (directory_ / ReportName).string(); }
    // Only the log and the report; no temporary file left behind.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A run started, its standard error still to be read.
    struct Started {
        pid_t child = -1;
        int errors = -1;
    };

    Outcome Run(const RunOptions& options = {}) const { return Wait(Start(options)); }

    Started Start(const RunOptions& options = {}) const
    {
        int errors[2];
        if (::pipe(errors) != 0) {
            return {};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            ::close(errors[0]);
            ::close(errors[1]);
            if (::chdir(directory_.c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("LC_ALL", options.locale, 1);
            // A size limit stands in for a full disk: writes past it fail.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<char*> argv{const_cast<char*>(AVERLIN_REPORT_PATH)};
            for (const std::string& argument : options.arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(AVERLIN_REPORT_PATH, argv.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        return {child, errors[0]};
    }

    static Outcome Wait(Started run)
    {
        if (run.child < 0) {
            return {};
        }
        Outcome outcome;
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(run.errors, buffer, sizeof buffer)) > 0) {
            outcome.standardError.append(buffer, static_cast<size_t>(got));
        }
        ::close(run.errors);
        int status = 0;
        ::waitpid(run.child, &status, 0);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    fs::path directory_;
};

const std::string SampleLog = Log({Line("12:29:55", "20"), Line("12:30:05", "21"), Line("12:30:16", "22")});

TEST_F(AverlinReportTest, WritesTheReportWithTheLocaleDecimalSeparator)
{
    Write(LogName, SampleLog);
    Write(ReportName, OldReport);
    std::set<std::string> missing;
    for (const auto& [locale, average] : {std::pair{"ru_RU.UTF-8", "21,5"}, std::pair{"C", "21.5"},
                                          std::pair{"de_DE.UTF-8", "21,5"}, std::pair{"C.UTF-8", "21.5"}}) {
        if (!Installed(locale)) {
            missing.insert(locale);
            continue;
        }
        const Outcome outcome = Run({.locale = locale});
        EXPECT_EQ(outcome.exitStatus, 0) << locale;
        EXPECT_EQ(outcome.standardError, "") << locale;
        EXPECT_EQ(Read(ReportName), ReportLine("12:30:05", average)) << locale;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{ReportName, LogName}));
    if (!missing.empty()) {
        GTEST_SKIP() << NotInstalled(missing);
    }
}

TEST_F(AverlinReportTest, EmptyLogGivesAnEmptyReport)
{
    Write(LogName, "");
    Write(ReportName, OldReport);
    EXPECT_EQ(Run().exitStatus, 0);
    EXPECT_EQ(Read(ReportName), "");
}

TEST_F(AverlinReportTest, MissingLogLeavesTheReportUntouched)
{
    Write(ReportName, OldReport);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "Cannot open file \"" + LogPath() + "\". " + std::strerror(ENOENT) + ".\n");
    EXPECT_EQ(Read(ReportName), OldReport);
    EXPECT_EQ(Files(), (std::vector<std::string>{ReportName}));
}

TEST_F(AverlinReportTest, MissingLogCreatesNoReport)
{
    EXPECT_EQ(Run().exitStatus, 1);
    EXPECT_TRUE(Files().empty());
}

TEST_F(AverlinReportTest, BadFieldLeavesThePreviousReport)
{
    Write(LogName, SampleLog + Line("12:30:20", "2x") + "\r\n" + Line("12:30:30", "20") + "\r\n");
    Write(ReportName, OldReport);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "'2x' is not a valid integer value.\nLine 4 of \"" + LogPath() + "\".\n");
    EXPECT_EQ(Read(ReportName), OldReport);
}

// The bad field is echoed to standard error with its control bytes escaped,
// and its other bytes as UTF-8 text, as before.
TEST_F(AverlinReportTest, BadFieldIsEchoedWithItsControlBytesVisible)
{
    const struct {
        std::string field;
        std::string shown;
    } cases[] = {
        {std::string("2\0 1", 4), "2\\0 "},
        {"\t5", "\\t5"},
        {"\x1B[2", "\\x1B[2"},
        {"\xC0\xFF", "Ая"},
    };
    for (const auto& c : cases) {
        Write(LogName, SampleLog + Line("12:30:20", c.field) + "\r\n");
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.exitStatus, 1) << c.shown;
        EXPECT_EQ(outcome.standardError,
                  "'" + c.shown + "' is not a valid integer value.\nLine 4 of \"" + LogPath() + "\".\n");
    }
}

// Another program keeps the log's lock: after asking for it for a while, the
// run fails as for a missing log.
TEST_F(AverlinReportTest, LogHeldByAnotherProcessFailsTheRun)
{
    Write(LogName, SampleLog);
    Write(ReportName, OldReport);
    const int held = ::open(LogPath().c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome outcome = Run();
    ::close(held);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "Cannot open file \"" + LogPath() + "\". " + std::strerror(EWOULDBLOCK) + ".\n");
    EXPECT_EQ(Read(ReportName), OldReport);

    EXPECT_EQ(Run().exitStatus, 0) << "the lock is gone with the holder";
}

// The logging program holds the lock for an append, here a long one: the run
// waits for it and reads the log.
TEST_F(AverlinReportTest, LogHeldForAWhileIsReadWhenReleased)
{
    constexpr auto HeldFor = std::chrono::milliseconds(300);
    Write(LogName, SampleLog);
    // Not inherited by the run, which would then hold the lock itself.
    const int held = ::open(LogPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto start = std::chrono::steady_clock::now();
    const Started run = Start();
    std::this_thread::sleep_for(HeldFor);
    ::close(held);
    const Outcome outcome = Wait(run);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(Read(ReportName), ReportLine("12:30:05", "21.5"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, HeldFor);
}

// Runs that overlap (two crontab lines, say) share the log and each puts its
// whole report in place.
TEST_F(AverlinReportTest, OverlappingRunsAllSucceed)
{
    constexpr int ConcurrentRuns = 4;
    constexpr int Rounds = 3;
    // Long enough that each run reads for several milliseconds.
    std::vector<std::string> lines;
    for (int second = 0; second < 200000; ++second) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
        lines.push_back(Line(time, second % 7 == 0 ? "21" : "20"));
    }
    Write(LogName, Log(lines));
    ASSERT_EQ(Run().exitStatus, 0);
    const std::string expected = Read(ReportName);
    ASSERT_FALSE(expected.empty());
    for (int round = 0; round < Rounds; ++round) {
        std::vector<Started> runs;
        for (int i = 0; i < ConcurrentRuns; ++i) {
            runs.push_back(Start());
        }
        for (const Started& run : runs) {
            const Outcome outcome = Wait(run);
            EXPECT_EQ(outcome.exitStatus, 0) << "round " << round;
            EXPECT_EQ(outcome.standardError, "") << "round " << round;
        }
        EXPECT_TRUE(Read(ReportName) == expected) << "round " << round;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{StateName, ReportName, LogName}));
}

// A run killed before it renamed its report leaves "t.txt.<pid>.tmp"; the next
// run removes those of processes that are gone, and nothing else.
TEST_F(AverlinReportTest, RemovesWhatKilledRunsLeftBehind)
{
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    const pid_t living = ::fork();
    if (living == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string goneName = std::string(ReportName) + "." + std::to_string(gone) + ".tmp";
    const std::string livingName = std::string(ReportName) + "." + std::to_string(living) + ".tmp";
    const std::vector<std::string> kept = {
        livingName,                                                         // its run may still be writing
        std::string(ReportName) + ".x1.tmp",                                // not a process number
        std::string(ReportName) + "." + std::to_string(gone) + ".tmp.bak",  // not ours
        "other." + std::to_string(gone) + ".tmp",                           // another file's
    };
    Write(LogName, SampleLog);
    Write(goneName, "half a report");
    for (const std::string& name : kept) {
        Write(name, "x");
    }
    const Outcome outcome = Run();
    ::kill(living, SIGKILL);
    ::waitpid(living, nullptr, 0);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, "");
    std::vector<std::string> expected = kept;
    expected.push_back(ReportName);
    expected.push_back(LogName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
}

// Something other than a file in the log's place (a FIFO or a device would
// make a plain read wait or never end): the run fails at once.
TEST_F(AverlinReportTest, LogThatIsNotAFileFailsTheRun)
{
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        std::string reason;
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "Not a regular file"},
        {"/dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, "Not a regular file"},
        {"directory", [](const std::string& path) { fs::create_directory(path); }, "Not a regular file"},
    };
    Write(ReportName, OldReport);
    for (const auto& kind : cases) {
        fs::remove_all(LogPath());
        kind.make(LogPath());
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.exitStatus, 1) << kind.name;
        EXPECT_EQ(outcome.standardError, "Cannot open file \"" + LogPath() + "\". " + kind.reason + ".\n") << kind.name;
        EXPECT_EQ(Read(ReportName), OldReport) << kind.name;
    }
}

// The user's language changes the decimal separator only: the system's error
// texts stay as the window shows them.
TEST_F(AverlinReportTest, ErrorTextsStayTheSameInAnyLocale)
{
    std::set<std::string> missing;
    for (const char* locale : {"ru_RU.UTF-8", "de_DE.UTF-8"}) {
        if (!Installed(locale)) {
            missing.insert(locale);
            continue;
        }
        const Outcome outcome = Run({.locale = locale});
        EXPECT_EQ(outcome.standardError, "Cannot open file \"" + LogPath() + "\". " + std::strerror(ENOENT) + ".\n")
            << locale;
    }
    if (!missing.empty()) {
        GTEST_SKIP() << NotInstalled(missing);
    }
}

TEST_F(AverlinReportTest, ReportThatCannotBeWrittenLeavesTheOldOneWhole)
{
    // Larger than the limit, like a report on a disk that fills up halfway.
    std::vector<std::string> lines{Line("12:29:55", "20")};
    for (int minute = 0; minute < 300; ++minute) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:00", 13 + minute / 60, minute % 60);
        lines.push_back(Line(time, "20"));
    }
    Write(LogName, Log(lines));
    Write(ReportName, OldReport);
    const Outcome outcome = Run({.fileSizeLimit = 1024});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "Cannot create file \"" + ReportPath() + "\". " + std::strerror(EFBIG) + ".\n");
    EXPECT_EQ(Read(ReportName), OldReport);
    EXPECT_EQ(Files(), (std::vector<std::string>{ReportName, LogName}));
}

TEST_F(AverlinReportTest, ReportInTheWayIsAnError)
{
    Write(LogName, SampleLog);
    fs::create_directory(directory_ / ReportName);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "Cannot create file \"" + ReportPath() + "\". " + std::strerror(EISDIR) + ".\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{ReportName, LogName}));
}

TEST_F(AverlinReportTest, ReportKeepsItsPermissions)
{
    Write(LogName, SampleLog);
    Write(ReportName, OldReport);
    fs::permissions(directory_ / ReportName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Run().exitStatus, 0);
    EXPECT_EQ(fs::status(directory_ / ReportName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Lines as the logging program writes them, a reading every 10 or 11 s.
std::string Readings(int count, int start)
{
    std::vector<std::string> lines;
    int second = start;
    for (int i = 0; i < count; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
        lines.push_back(Line(time, std::to_string(18 + i % 7 + (i % 31 == 0 ? 5 : 0))));
        second += 10 + i % 2;
    }
    return Log(lines);
}

// Each run goes on from the one before and writes what a first run over the
// same log writes; a run killed at any moment leaves whole lines, and the next
// one writes the whole run's report again.
TEST_F(AverlinReportTest, RunsGoOnAndAreRepairedAfterAKill)
{
    const fs::path fresh = directory_ / "fresh";
    fs::create_directory(fresh);
    const auto wholeRun = [&](const std::string& log) {
        std::ofstream(fresh / LogName, std::ios::binary | std::ios::trunc) << log;
        fs::remove(fresh / ReportName);
        fs::remove(fresh / StateName);
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(::chdir(fresh.c_str()) == 0 ? ::execl(AVERLIN_REPORT_PATH, AVERLIN_REPORT_PATH, nullptr) : 126);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream file(fresh / ReportName, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    std::string log = Readings(30000, 0);
    Write(LogName, log);
    ASSERT_EQ(Run().exitStatus, 0);
    for (int step = 0; step < 12; ++step) {
        const std::string more = Readings(57 + step, 86000 + step * 700);
        log += more;
        std::ofstream(directory_ / LogName, std::ios::binary | std::ios::app) << more;
        if (step % 2 == 1) {
            // Killed after a while that grows with each step: before, during
            // or after its writes.
            const Started run = Start();
            ::usleep(static_cast<useconds_t>(step * 150));
            ::kill(run.child, SIGKILL);
            Wait(run);
            const std::string left = Read(ReportName);
            EXPECT_TRUE(left.ends_with("\r\n")) << "step " << step;
        }
        ASSERT_EQ(Run().exitStatus, 0);
        ASSERT_TRUE(Read(ReportName) == wholeRun(log)) << "step " << step;
    }
}

// A run that goes on writes the report's lines in place: a disk that fills up
// leaves them as they were, and the next run with room goes on.
TEST_F(AverlinReportTest, ReportThatCannotBeGrownInPlaceStaysAsItWas)
{
    const std::string log = Readings(3000, 0) + Readings(300, 40000);
    Write(LogName, Readings(3000, 0));
    ASSERT_EQ(Run().exitStatus, 0);
    const std::string before = Read(ReportName);
    Write(LogName, log);
    const Outcome outcome = Run({.fileSizeLimit = before.size() + 100});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "Cannot create file \"" + ReportPath() + "\". " + std::strerror(EFBIG) + ".\n");
    EXPECT_TRUE(Read(ReportName) == before);
    ASSERT_EQ(Run().exitStatus, 0);
    const std::string grown = Read(ReportName);
    fs::remove(directory_ / StateName);
    ASSERT_EQ(Run().exitStatus, 0);
    EXPECT_TRUE(Read(ReportName) == grown);
}

TEST_F(AverlinReportTest, TakesNoArguments)
{
    Write(LogName, SampleLog);
    const Outcome outcome = Run({.arguments = {"--now"}});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.standardError.find("usage:"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{LogName}));
}

}  // namespace
