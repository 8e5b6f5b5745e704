#include "LogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "averlin-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        path_ = (directory_ / "log.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

    fs::path directory_;
    std::string path_;
};

// Megabytes of log, so that a reading in windows takes several.
std::string RandomLog(size_t size)
{
    std::mt19937 random(size);
    std::string log(size, '\0');
    for (char& byte : log) {
        byte = static_cast<char>(random());
    }
    return log;
}

TEST_F(LogFileTest, HandsOverTheWholeLogInOrder)
{
    for (const size_t size : {size_t{0}, size_t{1}, size_t{5} * 1024 * 1024 / 2 + 3}) {
        const std::string log = RandomLog(size);
        Write(log);
        std::string read;
        const auto error = ReadLogFile(path_, [&read](std::string_view piece) {
            read += piece;
            return true;
        });
        EXPECT_FALSE(error.has_value()) << size;
        EXPECT_TRUE(read == log) << size << " bytes written, " << read.size() << " read";
    }
}

TEST_F(LogFileTest, StopsWhenTheReaderHasHadEnough)
{
    Write(RandomLog(size_t{5} * 1024 * 1024 / 2));
    int pieces = 0;
    EXPECT_FALSE(ReadLogFile(path_, [&pieces](std::string_view) { return ++pieces < 1; }).has_value());
    EXPECT_EQ(pieces, 1);
}

// Following a growing log: each read goes on from where the last one ended,
// whether it adds a few bytes or megabytes; a log cut below that point is
// not read, and its length tells the caller to start again.
TEST_F(LogFileTest, ReadsFromAnOffsetToTheEnd)
{
    const std::string log = RandomLog(size_t{3} * 1024 * 1024 + 11);
    std::string read;
    uint64_t offset = 0;
    for (const size_t end : {size_t{0}, size_t{10}, size_t{4000}, size_t{2} * 1024 * 1024, log.size(), log.size()}) {
        Write(log.substr(0, end));
        const auto next = ReadLogFileFrom(path_, offset, [&read](std::string_view piece) {
            read += piece;
            return true;
        });
        ASSERT_TRUE(std::holds_alternative<uint64_t>(next)) << std::get<SummaryError>(next).text;
        offset = std::get<uint64_t>(next);
        EXPECT_EQ(offset, end);
        EXPECT_TRUE(read == log.substr(0, end)) << end << " bytes written, " << read.size() << " read";
    }
    Write(log.substr(0, 100));
    const auto cut = ReadLogFileFrom(path_, offset, [](std::string_view) {
        ADD_FAILURE() << "a cut log is read";
        return true;
    });
    ASSERT_TRUE(std::holds_alternative<uint64_t>(cut));
    EXPECT_EQ(std::get<uint64_t>(cut), 100u);
}

// A writer that ignores the lock cuts the log short while it is read: the
// run fails as on a read error, and the process lives on.
TEST_F(LogFileTest, ALogCutShortWhileReadIsAnError)
{
    Write(RandomLog(size_t{3} * 1024 * 1024));
    bool cut = false;
    const auto error = ReadLogFile(path_, [&](std::string_view piece) {
        if (!cut) {
            cut = ::truncate(path_.c_str(), 0) == 0;
        }
        unsigned sum = 0;
        for (const char byte : piece) {
            sum += static_cast<unsigned char>(byte);
        }
        return sum != 1;  // every byte is read
    });
    ASSERT_TRUE(cut);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, SummaryError::Kind::LogUnreadable);
    EXPECT_NE(error->text.find(std::strerror(EIO)), std::string::npos) << error->text;
}

// Something other than a file in the log's place fails at once with the reason
// (reading a FIFO or a device would wait for a writer or never end).
TEST_F(LogFileTest, OnlyARegularFileIsRead)
{
    const std::string NotAFile = "Not a regular file";
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        std::string reason;
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, NotAFile},
        {"directory", [](const std::string& path) { fs::create_directory(path); }, std::strerror(EISDIR)},
        {"/dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }, NotAFile},
        {"/dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, NotAFile},
    };
    for (const auto& kind : cases) {
        fs::remove_all(path_);
        kind.make(path_);
        bool consumed = false;
        const auto error = ReadLogFile(path_, [&consumed](std::string_view) { return consumed = true; });
        ASSERT_TRUE(error.has_value()) << kind.name;
        EXPECT_FALSE(consumed) << kind.name;
        EXPECT_EQ(error->kind, SummaryError::Kind::LogUnreadable) << kind.name;
        EXPECT_EQ(error->text, "Cannot open file \"" + path_ + "\". " + kind.reason) << kind.name;
    }
}

}  // namespace
