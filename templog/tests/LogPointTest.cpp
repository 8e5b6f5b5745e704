/*
 * Checks when a point noted on a log still fits the file later found under the same path: growth
 * keeps the fit, while a cut, an edit within the checked bytes or another file in its place ends
 * it. The tests write a real log in a scratch folder, note a point on it, change the file and ask
 * again, opening the log afresh after the change. The helpers that write differ in whether the
 * path keeps its file, and the expected answers rest on that.
 */
#include "LogPoint.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class LogPointTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("tervalo-point");
        ASSERT_FALSE(directory_.empty());
        path_ = (directory_ / "log.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    // Empty both when the log cannot be opened and when no point can be noted. Without checkFrom
    // the argument is left out of the call, so the default of Note itself is tested.
    std::optional<LogPoint> Noted(std::optional<uint64_t> checkFrom = std::nullopt) const
    {
        NotedLog log;
        if (OpenNotedLog(path_, log)) {
            return std::nullopt;
        }
        return checkFrom ? LogPoint::Note(path_, log, log.length, *checkFrom) : LogPoint::Note(path_, log, log.length);
    }
    // Opens the path again, so it sees whichever file is there now; a log that is gone does not
    // fit.
    bool Fits(const LogPoint& point) const
    {
        NotedLog log;
        return !OpenNotedLog(path_, log) && point.Fits(path_, log);
    }

    fs::path directory_;
    std::string path_;
};

// Lines of the log, n of them, each of 24 bytes.
std::string Lines(size_t count, int temperature = 20)
{
    // The temperature must take two characters to keep a line at 24 bytes: offsets 20 and 21 hold
    // it, 22 and 23 the line end. The tests compute their cuts and edits from this.
    std::string log;
    for (size_t i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "14.03.2005 %02zu:%02zu:%02zu %02d\r\n", i / 3600 % 24, i / 60 % 60, i % 60,
                      temperature);
        log += line;
    }
    return log;
}

void Write(const std::string& path, const std::string& bytes)
{
    // Truncates a file already there and keeps it the same file, unlike Replace. The temporary
    // stream closes at the end of the statement, so the bytes are written before the log is next
    // opened.
    std::ofstream(path, std::ios::binary) << bytes;
}

void Overwrite(const std::string& path, uint64_t at, const std::string& bytes)
{
    // Opening for input as well keeps the old bytes; output alone would empty the file. The file
    // must exist, and its size stays the same unless the bytes run past its end.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file << bytes;
}

// Another file in the log's place, as a copy or an editor's save leaves it.
void Replace(const std::string& path, const std::string& bytes)
{
    Write(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

// "Same log, grown?" for a point noted on a log, after each change.
TEST_F(LogPointTest, TellsTheSameLogGrownFromAnyOther)
{
    // Long enough that the head and the tail spans lie apart.
    const std::string long_ = Lines(1000);
    ASSERT_GT(long_.size(), LogPoint::HeadSpan + 2 * LogPoint::TailSpan);
    const std::string short_ = Lines(20);
    ASSERT_LT(short_.size(), LogPoint::TailSpan);
    struct Case {
        const char* name;
        const std::string& log;
        std::optional<uint64_t> checkFrom;  // the default, TailSpan before the end, when nothing
        std::function<void(const std::string& path)> change;
        bool fits;
    };
    const std::string& l = long_;
    // Offset 20 is the first digit of the first temperature, and four bytes before the end is that
    // of the last, so "3" turns 20 into 30. The edit 100 bytes before the last TailSpan lies
    // outside both the head and the default tail; only the longer tail catches it.
    const Case cases[] = {
        {"as it was", l, {}, [](const std::string&) {}, true},
        {"grown", l, {}, [](const std::string& path) { std::ofstream(path, std::ios::app) << Lines(3); }, true},
        {"cut a line short", l, {}, [&l](const std::string& path) { fs::resize_file(path, l.size() - 24); }, false},
        {"cut a byte short", l, {}, [&l](const std::string& path) { fs::resize_file(path, l.size() - 1); }, false},
        {"cut and written again longer",
         l,
         {},
         [&l](const std::string& path) {
             // Takes two lines off and adds five, so the log ends 72 bytes longer than noted: its
             // length alone would pass for growth.
             fs::resize_file(path, l.size() - 48);
             std::ofstream(path, std::ios::app) << Lines(5, 21);
         },
         false},
        {"replaced by a copy of itself", l, {}, [&l](const std::string& path) { Replace(path, l); }, false},
        {"another file of the same size",
         l,
         {},
         [&l](const std::string& path) { Replace(path, Lines(1000, 21)); },
         false},
        {"its first line edited", l, {}, [](const std::string& path) { Overwrite(path, 20, "3"); }, false},
        {"edited at the head's last byte",
         l,
         {},
         [](const std::string& path) { Overwrite(path, LogPoint::HeadSpan - 1, "x"); },
         false},
        {"its last line edited", l, {}, [&l](const std::string& path) { Overwrite(path, l.size() - 4, "3"); }, false},
        {"edited at the tail's first byte",
         l,
         {},
         [&l](const std::string& path) { Overwrite(path, LogPoint::TailFrom(l.size()), "x"); },
         false},
        {"edited within a longer tail checked", l, l.size() - 2 * LogPoint::TailSpan,
         [&l](const std::string& path) { Overwrite(path, l.size() - LogPoint::TailSpan - 100, "x"); }, false},
        {"a longer tail checked, grown", l, 0,
         [](const std::string& path) { std::ofstream(path, std::ios::app) << Lines(1); }, true},
        {"gone", l, {}, [](const std::string& path) { fs::remove(path); }, false},
        {"a short log grown",
         short_,
         {},
         [](const std::string& path) { std::ofstream(path, std::ios::app) << Lines(1); },
         true},
        {"a short log edited", short_, {}, [](const std::string& path) { Overwrite(path, 200, "3"); }, false},
        {"a short log replaced", short_, {}, [](const std::string& path) { Replace(path, Lines(20, 21)); }, false},
    };
    for (const Case& testCase : cases) {
        // Starts each case from a full log, whatever the case before left at the path, even
        // nothing.
        Write(path_, testCase.log);
        const std::optional<LogPoint> point = Noted(testCase.checkFrom);
        ASSERT_TRUE(point) << testCase.name;
        EXPECT_EQ(point->length, testCase.log.size()) << testCase.name;
        EXPECT_EQ(point->checkFrom, testCase.checkFrom.value_or(LogPoint::TailFrom(testCase.log.size())))
            << testCase.name;
        testCase.change(path_);
        EXPECT_EQ(Fits(*point), testCase.fits) << testCase.name;
    }
}

// Where nothing was read yet, any log of that file fits; another file does not.
TEST_F(LogPointTest, AnEmptyLogFitsOnlyItsOwnFile)
{
    Write(path_, "");
    const std::optional<LogPoint> point = Noted();
    ASSERT_TRUE(point);
    std::ofstream(path_, std::ios::app) << Lines(2);
    EXPECT_TRUE(Fits(*point));
    // The new file is as empty as the noted one was, so only its being another file can tell them
    // apart.
    Replace(path_, "");
    EXPECT_FALSE(Fits(*point));
}

// A point past what the log held, or a tail checked from past its end, is none.
TEST_F(LogPointTest, NotesOnlyBytesTheLogHolds)
{
    Write(path_, Lines(3));
    NotedLog log;
    ASSERT_FALSE(OpenNotedLog(path_, log));
    EXPECT_FALSE(LogPoint::Note(path_, log, log.length + 1));
    EXPECT_FALSE(LogPoint::Note(path_, log, 24, 25));
    const std::optional<LogPoint> within = LogPoint::Note(path_, log, 24, 24);
    ASSERT_TRUE(within);
    // Bytes past the point noted do not count: the point fits the log as it is.
    EXPECT_TRUE(within->Fits(path_, log));
    // Byte 30 lies in the second line, past the 24 bytes noted.
    Overwrite(path_, 30, "x");
    NotedLog edited;
    ASSERT_FALSE(OpenNotedLog(path_, edited));
    EXPECT_TRUE(within->Fits(path_, edited));
}

}  // namespace
