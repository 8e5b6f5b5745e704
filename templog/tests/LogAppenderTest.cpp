#include "LogAppender.h"

#include "FileDescriptor.h"
#include "LogOs.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Status = LogAppender::Status;
using WhenMissing = LogAppender::WhenMissing;

constexpr std::string_view Line = "14.03.2005 12:30:05 23\r\n";

class LogAppenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("tervalo-append");
        ASSERT_FALSE(directory_.empty());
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
    const unsigned mode =
        TestSystem::ModeCreatedUnder022(path_, [&] { EXPECT_TRUE(create.Append(Line, NeverWait).Written()); });
    EXPECT_EQ(Read(), Line);
    if (TestSystem::HasPermissions) {
        EXPECT_EQ(mode, 0644u);
    }

    // Nothing is made in the log's place but the log: a missing folder, a
    // folder or a FIFO is refused whichever the choice.
    EXPECT_EQ(
        LogAppender((directory_ / "nowhere" / "room.txt").string(), WhenMissing::Create).Append(Line, NeverWait).status,
        Status::FileNotFound);
    fs::create_directory(directory_ / "folder");
    EXPECT_EQ(LogAppender((directory_ / "folder").string(), WhenMissing::Create).Append(Line, NeverWait).status,
              Status::NotAFile);
    if (TestSystem::HasFifos) {
        const std::string fifo = (directory_ / "fifo").string();
        ASSERT_TRUE(TestSystem::MakeFifo(fifo));
        EXPECT_EQ(LogAppender(fifo, WhenMissing::Create).Append(Line, NeverWait).status, Status::NotAFile);
    }
}

// The log's Cyrillic name is the file's own name, not a code page's reading
// of its bytes: on Windows the wide name "История.txt", which is the file the
// original programs make under a Cyrillic code page.
TEST_F(LogAppenderTest, ACreatedLogHasItsUnicodeName)
{
    const std::u8string name = u8"История.txt";
    const std::u8string path = (directory_ / name).u8string();
    const LogAppender appender(std::string(path.begin(), path.end()), WhenMissing::Create);
    ASSERT_TRUE(appender.Append(Line, NeverWait).Written());
    std::vector<std::string> names;  // as UTF-8 bytes, which the test's library prints
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
        const std::u8string found = entry.path().filename().u8string();
        names.emplace_back(found.begin(), found.end());
    }
    EXPECT_EQ(names, std::vector<std::string>{"История.txt"});
    EXPECT_EQ(fs::file_size(directory_ / name), Line.size());
}

// While the lock is held, the caller's wait is asked before each new try;
// no line is written until the lock is had.
TEST_F(LogAppenderTest, ALockHeldElsewhereAsksTheCallersWait)
{
    const LogAppender appender(path_, WhenMissing::Create);
    ASSERT_TRUE(appender.Append(Line, NeverWait).Written());
    // A reader noting the length: the log's own lock, on a file of its own.
    int error = 0;
    const FileDescriptor holder(templog::os::Open(path_, {}, error));
    ASSERT_TRUE(holder.IsOpen());
    ASSERT_EQ(templog::os::TryLock(holder.get(), templog::os::LockMode::Shared), 0);

    int asked = 0;
    EXPECT_EQ(appender.Append(Line, [&] { return ++asked < 3; }).status, Status::InUse);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Read(), Line);

    asked = 0;
    const LogAppender::Outcome outcome = appender.Append(Line, [&] {
        templog::os::Unlock(holder.get());  // let go while the writer waits
        return ++asked < 3;
    });
    EXPECT_TRUE(outcome.Written());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read(), std::string(Line) + std::string(Line));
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
