#include "LogAppender.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using Status = LogAppender::Status;
using WhenMissing = LogAppender::WhenMissing;

constexpr std::string_view Line = "14.03.2005 12:30:05 23\r\n";

class LogAppenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tervalo-append-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        path_ = (directory_ / "room.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string Read() const
    {
        std::ifstream file(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    fs::path directory_;
    std::string path_;
};

const auto NeverWait = [] { return false; };

// The program's choice of what a missing log means, against what is found
// in the log's place.
TEST_F(LogAppenderTest, AMissingLogIsCreatedOnlyWhenAsked)
{
    const LogAppender off(path_, WhenMissing::LoggingOff);
    EXPECT_EQ(off.Append(Line, NeverWait).status, Status::FileNotFound);
    EXPECT_FALSE(fs::exists(path_));

    const LogAppender create(path_, WhenMissing::Create);
    const mode_t previous = ::umask(022);
    EXPECT_TRUE(create.Append(Line, NeverWait).Written());
    ::umask(previous);
    EXPECT_EQ(Read(), Line);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // Nothing is made in the log's place but the log: a missing folder, a
    // folder or a FIFO is refused whichever the choice.
    EXPECT_EQ(
        LogAppender((directory_ / "nowhere" / "room.txt").string(), WhenMissing::Create).Append(Line, NeverWait).status,
        Status::FileNotFound);
    fs::create_directory(directory_ / "folder");
    EXPECT_EQ(LogAppender((directory_ / "folder").string(), WhenMissing::Create).Append(Line, NeverWait).status,
              Status::NotAFile);
    const std::string fifo = (directory_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LogAppender(fifo, WhenMissing::Create).Append(Line, NeverWait).status, Status::NotAFile);
}

// While the lock is held, the caller's wait is asked before each new try;
// no line is written until the lock is had.
TEST_F(LogAppenderTest, ALockHeldElsewhereAsksTheCallersWait)
{
    const LogAppender appender(path_, WhenMissing::Create);
    ASSERT_TRUE(appender.Append(Line, NeverWait).Written());
    const int holder = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);

    int asked = 0;
    EXPECT_EQ(appender.Append(Line, [&] { return ++asked < 3; }).status, Status::InUse);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Read(), Line);

    asked = 0;
    const LogAppender::Outcome outcome = appender.Append(Line, [&] {
        ::flock(holder, LOCK_UN);  // let go while the writer waits
        return ++asked < 3;
    });
    EXPECT_TRUE(outcome.Written());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read(), std::string(Line) + std::string(Line));
    ::close(holder);
}

TEST(LogAppenderText, EveryFailureHasTheDisplaysText)
{
    EXPECT_EQ(LogAppender::ErrorText({Status::Written}), "");
    EXPECT_EQ(LogAppender::ErrorText({Status::FileNotFound}), "File not found");
    EXPECT_EQ(LogAppender::ErrorText({Status::InUse}), "The temperature log is in use by another program");
    EXPECT_EQ(LogAppender::ErrorText({Status::IoError, 5}), "I/O error 5");
    EXPECT_TRUE(LogAppender::LoggingOff(Status::NotAFile));
    EXPECT_FALSE(LogAppender::LoggingOff(Status::DiskFull));
}

}  // namespace
