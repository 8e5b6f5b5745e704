// The headless command from outside: files, standard error, exit status.

#include "LogText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logtext::Line;
using logtext::Log;
using logtext::ReportLine;

constexpr char kLogName[] = "История.txt";
constexpr char kReportName[] = "t.txt";
// Differs from every report a test expects, so a report left alone can be told from one written
// anew.
constexpr char kOldReport[] = "an earlier report\r\n";

// The exit status stays -1 when no pipe could be made or a signal ended the child, and so matches
// none of the statuses 0, 1 and 2 that the tests expect.
struct Outcome {
    int exitStatus = -1;
    std::string standardError;
};

// Tests set only the members they care about by designated initializers; the defaults give the C
// locale, no size limit and no arguments.
struct RunOptions {
    const char* locale = "C";
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::vector<std::string> arguments = {};
};

class AverlinReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so it needs a string of its own to change.
        std::string pattern = (fs::temp_directory_path() / "averlin-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Error messages are compared with their full paths, so symbolic links in the temporary
        // path are resolved first, as they are in the child's own working directory.
        directory_ = fs::canonical(pattern);
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const fs::path& name, const std::string& bytes) const
    {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened also reads as an empty string; Files() is what tells whether it
    // exists.
    std::string Read(const fs::path& name) const
    {
        std::ifstream file(directory_ / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    std::string LogPath() const { return (directory_ / kLogName).string(); }
    std::string ReportPath() const { return (directory_ / kReportName).string(); }
    // Only the log and the report; no temporary file left behind.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified. In byte order "t.txt" comes before the Cyrillic name,
        // whose UTF-8 bytes are all above ASCII, and the expected lists are written in that order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the command in the test's directory with standard error going into a pipe, and returns
    // once the child has ended.
    Outcome Run(const RunOptions& options = {}) const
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
            // The child leaves by _exit, which runs none of the exit handlers and flushes none of
            // the buffers it copied from the test process. 126 and 127 are statuses no test
            // expects.
            if (::chdir(directory_.c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("LC_ALL", options.locale, 1);
            // A size limit stands in for a full disk: writes past it fail.
            ::signal(SIGXFSZ, SIG_IGN);
            // Both the ignored signal and the limit outlast execv. With SIGXFSZ ignored, a write
            // past the limit fails with EFBIG instead of killing the program. Only the child is
            // limited, so the test can still write a large log.
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<char*> argv{const_cast<char*>(AVERLIN_REPORT_PATH)};
            for (const std::string& argument : options.arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(AVERLIN_REPORT_PATH, argv.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        Outcome outcome;
        char buffer[512];
        ssize_t got = 0;
        // The parent's own write end is closed by now, or read would never report the end. Reading
        // comes before waitpid because a child that fills the pipe would block, and the two would
        // wait for each other.
        while ((got = ::read(errors[0], buffer, sizeof buffer)) > 0) {
            outcome.standardError.append(buffer, static_cast<size_t>(got));
        }
        ::close(errors[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    fs::path directory_;
};

// The expected average is (21 + 22) / 2 = 21.5: the 20 from before 12:30 does not count, and the
// report line bears the time of the first sample that does.
const std::string kLog = Log({Line("12:29:55", "20"), Line("12:30:05", "21"), Line("12:30:16", "22")});

TEST_F(AverlinReportTest, WritesTheReportWithTheLocaleDecimalSeparator)
{
    Write(kLogName, kLog);
    Write(kReportName, kOldReport);
    for (const auto& [locale, average] : {std::pair{"ru_RU.UTF-8", "21,5"}, std::pair{"C", "21.5"}}) {
        const Outcome outcome = Run({.locale = locale});
        EXPECT_EQ(outcome.exitStatus, 0) << locale;
        EXPECT_EQ(outcome.standardError, "") << locale;
        // The second pass finds the first one's report in place, so a match also shows that a run
        // replaces the report and does not append to it.
        EXPECT_EQ(Read(kReportName), ReportLine("12:30:05", average)) << locale;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{kReportName, kLogName}));
}

TEST_F(AverlinReportTest, EmptyLogGivesAnEmptyReport)
{
    Write(kLogName, "");
    Write(kReportName, kOldReport);
    // A log without samples is a success, and its empty report still replaces the old one.
    EXPECT_EQ(Run().exitStatus, 0);
    EXPECT_EQ(Read(kReportName), "");
}

TEST_F(AverlinReportTest, MissingLogLeavesTheReportUntouched)
{
    Write(kReportName, kOldReport);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError,
        "Cannot open file \"" + LogPath() + "\". " + std::strerror(ENOENT) + ".\n");
    EXPECT_EQ(Read(kReportName), kOldReport);
    EXPECT_EQ(Files(), (std::vector<std::string>{kReportName}));
}

TEST_F(AverlinReportTest, MissingLogCreatesNoReport)
{
    EXPECT_EQ(Run().exitStatus, 1);
    EXPECT_TRUE(Files().empty());
}

TEST_F(AverlinReportTest, BadFieldLeavesThePreviousReport)
{
    // The bad field stands between good lines, so the run fails after it has read samples it could
    // report. An "x" marks hexadecimal only before the digits, which makes "2x" no integer.
    Write(kLogName, kLog + Line("12:30:20", "2x") + "\r\n" + Line("12:30:30", "20") + "\r\n");
    Write(kReportName, kOldReport);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError, "'2x' is not a valid integer value.\n");
    EXPECT_EQ(Read(kReportName), kOldReport);
}

// The logging program holds the log for an append: the run fails at once, as
// for a missing log.
TEST_F(AverlinReportTest, LogHeldByAnotherProcessFailsTheRun)
{
    Write(kLogName, kLog);
    Write(kReportName, kOldReport);
    // flock locks belong to the open file description. The child inherits this descriptor, but its
    // own open of the log makes a new description, which the lock shuts out.
    const int held = ::open(LogPath().c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome outcome = Run();
    ::close(held);
    EXPECT_EQ(outcome.exitStatus, 1);
    // EWOULDBLOCK comes only from a lock attempt that does not wait; a program that waited would
    // hang here, as Run returns only after the child ends.
    EXPECT_EQ(outcome.standardError,
        "Cannot open file \"" + LogPath() + "\". " + std::strerror(EWOULDBLOCK) + ".\n");
    EXPECT_EQ(Read(kReportName), kOldReport);

    EXPECT_EQ(Run().exitStatus, 0) << "the lock is gone with the holder";
}

TEST_F(AverlinReportTest, ReportThatCannotBeWrittenLeavesTheOldOneWhole)
{
    // Larger than the limit, like a report on a disk that fills up halfway.
    std::vector<std::string> lines{Line("12:29:55", "20")};
    // One sample a minute from 13:00:00 to 17:59:00: minute 299 gives 13 + 4 hours and 59 minutes.
    for (int minute = 0; minute < 300; ++minute) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:00", 13 + minute / 60, minute % 60);
        lines.push_back(Line(time, "20"));
    }
    Write(kLogName, Log(lines));
    Write(kReportName, kOldReport);
    const Outcome outcome = Run({.fileSizeLimit = 1024});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError,
        "Cannot create file \"" + ReportPath() + "\". " + std::strerror(EFBIG) + ".\n");
    EXPECT_EQ(Read(kReportName), kOldReport);
    // The unfinished output must be gone too, not only kept out of the report's place.
    EXPECT_EQ(Files(), (std::vector<std::string>{kReportName, kLogName}));
}

TEST_F(AverlinReportTest, ReportInTheWayIsAnError)
{
    Write(kLogName, kLog);
    // A directory under the report's name cannot be replaced by a file, which the system reports
    // as EISDIR.
    fs::create_directory(directory_ / kReportName);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError,
        "Cannot create file \"" + ReportPath() + "\". " + std::strerror(EISDIR) + ".\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{kReportName, kLogName}));
}

TEST_F(AverlinReportTest, ReportKeepsItsPermissions)
{
    Write(kLogName, kLog);
    Write(kReportName, kOldReport);
    // Mode 0640 is neither the 0600 of a file from mkstemp nor the 0644 usual for a new file, so
    // it has to be taken over from the old report.
    fs::permissions(directory_ / kReportName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Run().exitStatus, 0);
    EXPECT_EQ(fs::status(directory_ / kReportName).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AverlinReportTest, TakesNoArguments)
{
    Write(kLogName, kLog);
    const Outcome outcome = Run({.arguments = {"--now"}});
    // Status 2 sets wrong usage apart from a failed run, which gives 1; despite a good log, no
    // report is written.
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.standardError.find("usage:"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{kLogName}));
}

} // namespace
