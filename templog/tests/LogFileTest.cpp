#include "LogFile.h"

#include "LogParser.h"
#include "RecordSink.h"
#include "TenMinuteAverager.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("averlin-log");
        ASSERT_FALSE(directory_.empty());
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
        ASSERT_TRUE(std::holds_alternative<uint64_t>(next)) << std::get<LogError>(next).text;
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

// A writer that ignores the lock cuts the log short while it is read (here:
// as the first piece is taken): the run fails saying so, and the process lives
// on. Whether the log is copied beside the scan (a long one) or piece by piece
// here, and whether into a consumer or a parser.
TEST_F(LogFileTest, ALogCutShortWhileReadSaysItChanged)
{
    class CutOnFirstRecords : public RecordSink {
    public:
        explicit CutOnFirstRecords(std::function<void()> cut) : cut_(std::move(cut)) {}
        void Records(std::span<const LogRecord>) override { cut_(); }

    private:
        std::function<void()> cut_;
    };

    const struct {
        const char* name;
        size_t size;
        bool parsed;
    } cases[] = {
        {"long log, read ahead", size_t{3} * 1024 * 1024, false},
        {"short log, read here", size_t{200} * 1024, false},
        {"long log, parsed", size_t{3} * 1024 * 1024, true},
        {"short log, parsed", size_t{200} * 1024, true},
    };
    const std::string Line = "14.03.2005 12:30:05 23\r\n";
    for (const auto& c : cases) {
        std::string log;
        while (log.size() < c.size) {
            log += Line;
        }
        Write(log);
        bool cut = false;
        const auto cutOnce = [&] {
            if (!cut) {
                std::error_code error;
                fs::resize_file(path_, 0, error);
                cut = !error;
            }
        };
        std::optional<LogError> error;
        if (c.parsed) {
            TenMinuteAverager averager(0);
            CutOnFirstRecords records(cutOnce);
            LogParser parser(averager, &records);
            auto read = ParseLogFileFrom(path_, 0, parser);
            if (auto* failed = std::get_if<LogError>(&read)) {
                error = std::move(*failed);
            }
        } else {
            error = ReadLogFile(path_, [&](std::string_view piece) {
                cutOnce();
                unsigned sum = 0;
                for (const char byte : piece) {
                    sum += static_cast<unsigned char>(byte);
                }
                return sum != 1;  // every byte is read
            });
        }
        ASSERT_TRUE(cut) << c.name;
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->kind, LogError::Kind::LogUnreadable) << c.name;
        EXPECT_EQ(error->text, "Cannot read file \"" + path_ + "\". The log changed while it was read") << c.name;
    }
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
        bool here;  // the system has such files
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_TRUE(TestSystem::MakeFifo(path)); }, NotAFile,
         TestSystem::HasFifos},
        {"directory", [](const std::string& path) { fs::create_directory(path); }, NotAFile, true},
        {"/dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }, NotAFile,
         TestSystem::HasDevices},
        {"/dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, NotAFile,
         TestSystem::HasDevices},
    };
    for (const auto& kind : cases) {
        if (!kind.here) {
            continue;
        }
        fs::remove_all(path_);
        kind.make(path_);
        bool consumed = false;
        const auto error = ReadLogFile(path_, [&consumed](std::string_view) { return consumed = true; });
        ASSERT_TRUE(error.has_value()) << kind.name;
        EXPECT_FALSE(consumed) << kind.name;
        EXPECT_EQ(error->kind, LogError::Kind::LogUnreadable) << kind.name;
        EXPECT_EQ(error->text, "Cannot open file \"" + path_ + "\". " + kind.reason) << kind.name;
    }
}

}  // namespace
