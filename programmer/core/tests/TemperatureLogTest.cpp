#include "TemperatureLog.h"

#include "Clock.h"
#include "LogLockHolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using Status = LogAppendResult::Status;

const QByteArray Line = "14.03.2005 12:30:05 23\r\n";

// A clock whose waits pass at once and can act on the world, so a test can
// let another process give up its lock while the log waits for it.
class ScriptedClock final : public Clock {
public:
    std::function<void(int sleepCount)> onSleep;

    uint32_t TickCount() override { return now_; }
    void Sleep(uint32_t milliseconds) override
    {
        now_ += milliseconds;
        ++sleeps_;
        if (onSleep)
            onSleep(sleeps_);
    }
    int Sleeps() const { return sleeps_; }

private:
    uint32_t now_ = 5000;
    int sleeps_ = 0;
};

QByteArray ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

void WriteFile(const std::string& path, const QByteArray& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    ScriptedClock clock;
    TemperatureLog log{clock, TemperatureLog::PathIn(dir.path().toStdString())};

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void CreateLog(const QByteArray& content = {}) { WriteFile(log.Path(), content); }
};

TEST(TemperatureLogName, IsTheUtf8NameInTheWorkingDirectory)
{
    ScriptedClock clock;
    EXPECT_EQ(TemperatureLog(clock).Path(), "\xD0\x98\xD1\x81\xD1\x82\xD0\xBE\xD1\x80\xD0\xB8\xD1\x8F.txt");
    EXPECT_EQ(TemperatureLog(clock, TemperatureLog::PathIn("/var/tmp")).Path(),
              "/var/tmp/\xD0\x98\xD1\x81\xD1\x82\xD0\xBE\xD1\x80\xD0\xB8\xD1\x8F.txt");
}

TEST_F(LogFixture, MissingLogIsReportedAndNotCreated)
{
    const LogAppendResult result = log.Append(Line);
    EXPECT_EQ(result.status, Status::FileNotFound);
    EXPECT_EQ(result.errorText, "File not found");
    EXPECT_FALSE(Exists(log.Path()));
}

TEST_F(LogFixture, AppendsWholeLinesAfterWhatIsThere)
{
    const QByteArray earlier = "14.03.2005 12:29:54 22\r\n";
    CreateLog(earlier);
    const QByteArray second = "14.03.2005 12:30:16 -05\r\n";

    EXPECT_TRUE(log.Append(Line).Written());
    EXPECT_TRUE(log.Append(second).Written());
    EXPECT_EQ(ReadAll(log.Path()), earlier + Line + second);
    EXPECT_EQ(clock.Sleeps(), 0);
}

TEST_F(LogFixture, ReleasesTheLockAfterTheAppend)
{
    CreateLog();
    ASSERT_TRUE(log.Append(Line).Written());
    const int fd = ::open(log.Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(LogFixture, WorksInTheWorkingDirectoryByDefault)
{
    CreateLog();
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(dir.path().toLocal8Bit().constData()), 0);
    TemperatureLog relative(clock);
    const LogAppendResult result = relative.Append(Line);
    ASSERT_EQ(::chdir(saved), 0);

    EXPECT_TRUE(result.Written());
    EXPECT_EQ(ReadAll(log.Path()), Line);
}

TEST_F(LogFixture, ReadingThatMeetsABriefLockStillLands)
{
    CreateLog();
    LockHolder other(log.Path());
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 3)
            other.Release();
    };

    EXPECT_TRUE(log.Append(Line).Written());
    EXPECT_EQ(clock.Sleeps(), 3);
    EXPECT_EQ(ReadAll(log.Path()), Line);
}

TEST_F(LogFixture, LockHeldBeyondTheRetryTimeIsReportedAndNothingIsWritten)
{
    const QByteArray earlier = "14.03.2005 12:29:54 22\r\n";
    CreateLog(earlier);
    LockHolder other(log.Path());

    const LogAppendResult result = log.Append(Line);
    EXPECT_EQ(result.status, Status::InUse);
    EXPECT_EQ(result.errorText, TemperatureLog::InUseText);
    // Retried in short steps for the whole budget, then given up.
    EXPECT_EQ(clock.Sleeps(),
              static_cast<int>(TemperatureLog::LockRetryBudgetMs / TemperatureLog::LockRetryIntervalMs));

    other.Release();
    EXPECT_EQ(ReadAll(log.Path()), earlier);
}

// A folder is not a file (it was once "Access denied", which sent the user
// looking at permissions).
TEST_F(LogFixture, DirectoryInPlaceOfTheLogIsRefused)
{
    ASSERT_EQ(::mkdir(log.Path().c_str(), 0700), 0);
    const LogAppendResult result = log.Append(Line);
    EXPECT_EQ(result.status, Status::NotAFile);
    EXPECT_EQ(result.errorText, "The temperature log is not a regular file");
}

TEST_F(LogFixture, ReadOnlyLogIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    CreateLog();
    ASSERT_EQ(::chmod(log.Path().c_str(), 0444), 0);
    EXPECT_EQ(log.Append(Line).status, Status::AccessDenied);
    EXPECT_EQ(ReadAll(log.Path()), QByteArray());
}

// Without the regular-file check, readings written into /dev/null would count
// as logged.
TEST_F(LogFixture, SymlinkToADeviceIsRefused)
{
    ASSERT_EQ(::symlink("/dev/null", log.Path().c_str()), 0);
    const LogAppendResult result = log.Append(Line);
    EXPECT_EQ(result.status, Status::NotAFile);
    EXPECT_EQ(result.errorText, TemperatureLog::NotAFileText);
}

TEST_F(LogFixture, FifoInPlaceOfTheLogDoesNotHang)
{
    ASSERT_EQ(::mkfifo(log.Path().c_str(), 0600), 0);
    const LogAppendResult result = log.Append(Line);
    EXPECT_EQ(result.status, Status::NotAFile);
    EXPECT_FALSE(result.errorText.isEmpty());
}

TEST_F(LogFixture, WriteThatFailsHalfWayLeavesNoPartialLine)
{
    const QByteArray earlier = "14.03.2005 12:29:54 22\r\n";
    CreateLog(earlier);

    // A file-size limit a few bytes past the end makes the write stop
    // part-way. It runs in a child so the limit binds nothing else.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(earlier.size() + 5), RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(static_cast<int>(log.Append(Line).status));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<Status>(WEXITSTATUS(status)), Status::IoError);
    EXPECT_EQ(ReadAll(log.Path()), earlier);
}

}  // namespace
