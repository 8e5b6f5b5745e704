#include "LogFollower.h"

#include "CivilCalendar.h"
#include "IntegerText.h"
#include "ReferenceSummary.h"

#include "TestSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LogFollowerTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("tervalo-follow");
        ASSERT_FALSE(directory_.empty());
        path_ = (directory_ / "log.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    void Add(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::app) << bytes; }

    fs::path directory_;
    std::string path_;
};

// What one read handed over, collected for a test to look at whole.
struct Collected : FollowSink, FollowedLines {
    void Restarted() override
    {
        ++restarts;
        records.clear();
        windows.clear();
    }
    void Record(const FollowedRecord& record) override { records.push_back(record); }
    void Window(const WindowAverage& window) override { windows.push_back(window); }

    int restarts = 0;
    std::vector<FollowedRecord> records;
    std::vector<WindowAverage> windows;
};

Collected Read(LogFollower& follower)
{
    Collected collected;
    static_cast<FollowedLines&>(collected) = follower.ReadNew(collected);
    EXPECT_EQ(collected.restarts, collected.restarted ? 1 : 0);
    return collected;
}

// "line:temperature" for each record, to compare whole reads at a glance.
std::vector<std::string> Described(const Collected& lines)
{
    std::vector<std::string> described;
    for (const FollowedRecord& record : lines.records) {
        described.push_back(std::to_string(record.line) + ":" + std::to_string(record.temperature));
    }
    return described;
}

int64_t Local(const CivilDate& date, int hours, int minutes, int seconds)
{
    return civil::DaysFromDate(date) * civil::SecondsPerDay + hours * civil::SecondsPerHour
           + minutes * civil::SecondsPerMinute + seconds;
}

TEST_F(LogFollowerTest, HandsBackOnlyCompleteLinesAddedSinceTheLastRead)
{
    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 -05\r\n14.03.2005 12:3");
    LogFollower follower(path_);
    Collected first = Read(follower);
    EXPECT_TRUE(first.restarted);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(Described(first), (std::vector<std::string>{"1:23", "2:-5"}));
    ASSERT_EQ(first.records.size(), 2u);
    EXPECT_EQ(std::string(first.records[1].stamp.date.data(), 10), "14.03.2005");
    EXPECT_EQ(std::string(first.records[1].stamp.time.data(), 8), "12:30:16");
    EXPECT_EQ(first.records[1].stamp.local, Local({2005, 3, 14}, 12, 30, 16));

    const Collected nothing = Read(follower);
    EXPECT_FALSE(nothing.restarted);
    EXPECT_TRUE(nothing.records.empty());

    // The line's end arrives in two reads: a CR, then its LF, adding no line.
    Add("0:27 24\r");
    EXPECT_EQ(Described(Read(follower)), (std::vector<std::string>{"3:24"}));
    Add("\n14.03.2005 12:30:38 25\n");
    const Collected last = Read(follower);
    EXPECT_FALSE(last.restarted);
    EXPECT_EQ(Described(last), (std::vector<std::string>{"4:25"}));
}

TEST_F(LogFollowerTest, UndatedLinesCarryNoLocalTime)
{
    Write("14.03.2005 25:30:05 23\r\n31.02.2005 12:30:05 23\r\n14.03.2005 12:30:05 23\r\n");
    LogFollower follower(path_);
    const Collected lines = Read(follower);
    ASSERT_EQ(lines.records.size(), 3u);
    EXPECT_FALSE(lines.records[0].stamp.local);
    EXPECT_FALSE(lines.records[1].stamp.local);
    EXPECT_EQ(lines.records[2].stamp.local, Local({2005, 3, 14}, 12, 30, 5));
}

TEST_F(LogFollowerTest, StopsAtABadLineAfterHandingBackTheLinesBeforeIt)
{
    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 2x\r\n14.03.2005 12:30:27 24\r\n");
    LogFollower follower(path_);
    const Collected lines = Read(follower);
    EXPECT_EQ(Described(lines), (std::vector<std::string>{"1:23"}));
    ASSERT_TRUE(lines.badLine);
    EXPECT_EQ(lines.badLine->line, 2u);
    EXPECT_EQ(lines.badLine->reason, "'2x' is not a valid integer value");
    EXPECT_EQ(follower.Stopped(), lines.badLine);

    Add("14.03.2005 12:30:38 25\r\n");
    const Collected after = Read(follower);
    EXPECT_TRUE(after.records.empty());
    EXPECT_FALSE(after.badLine);  // told once
}

TEST_F(LogFollowerTest, ACutOrReplacedLogIsReadAgainFromTheStart)
{
    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 24\r\n");
    LogFollower follower(path_);
    Read(follower);

    Write("14.03.2005 13:00:00 20\r\n");  // shorter: cut
    Collected cut = Read(follower);
    EXPECT_TRUE(cut.restarted);
    EXPECT_EQ(Described(cut), (std::vector<std::string>{"1:20"}));

    // Another file under the name, longer than what was read.
    const std::string other = (directory_ / "other.txt").string();
    std::ofstream(other, std::ios::binary) << "15.03.2005 08:00:00 18\r\n15.03.2005 08:00:10 19\r\n"
                                           << "15.03.2005 08:00:20 19\r\n";
    fs::rename(other, path_);
    Collected replaced = Read(follower);
    EXPECT_TRUE(replaced.restarted);
    EXPECT_EQ(Described(replaced), (std::vector<std::string>{"1:18", "2:19", "3:19"}));
}

TEST_F(LogFollowerTest, ErrorsAreReportedAndTheLogIsReadWholeWhenItComesBack)
{
    LogFollower follower(path_);
    Collected missing = Read(follower);
    ASSERT_TRUE(missing.error);
    EXPECT_NE(missing.error->find("No such file or directory"), std::string::npos);
    EXPECT_NE(missing.error->find(path_), std::string::npos);
    EXPECT_TRUE(Read(follower).error);

    Write("14.03.2005 12:30:05 23\r\n");
    Collected back = Read(follower);
    EXPECT_TRUE(back.restarted);
    EXPECT_FALSE(back.error);
    EXPECT_EQ(Described(back), (std::vector<std::string>{"1:23"}));

    fs::remove(path_);
    Collected gone = Read(follower);
    EXPECT_TRUE(gone.restarted);
    EXPECT_TRUE(gone.records.empty());
    EXPECT_TRUE(gone.error);

    // A folder or a FIFO in its place is refused at once.
    fs::create_directory(path_);
    EXPECT_NE(Read(follower).error.value_or("").find("Not a regular file"), std::string::npos);
    fs::remove(path_);
    if (TestSystem::HasFifos) {
        ASSERT_TRUE(TestSystem::MakeFifo(path_));
        EXPECT_NE(Read(follower).error.value_or("").find("Not a regular file"), std::string::npos);
        fs::remove(path_);
    }

    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 24\r\n");
    Collected again = Read(follower);
    EXPECT_TRUE(again.restarted);
    EXPECT_FALSE(again.error);
    EXPECT_EQ(Described(again), (std::vector<std::string>{"1:23", "2:24"}));
}

// The windows are the report's: the first opens at the second record off the
// mark, and each becomes final once the next holds a second record.
TEST_F(LogFollowerTest, HandsBackTheReportsWindowsAsTheyBecomeFinal)
{
    Write("14.03.2005 12:29:55 20\r\n14.03.2005 12:29:58 22\r\n14.03.2005 12:30:05 22\r\n");
    LogFollower follower(path_);
    EXPECT_TRUE(Read(follower).windows.empty());
    Add("14.03.2005 12:30:16 22\r\n");
    const Collected lines = Read(follower);
    ASSERT_EQ(lines.windows.size(), 1u);
    EXPECT_EQ(std::string(lines.windows[0].start.time.data(), 8), "12:29:58");
    EXPECT_EQ(lines.windows[0].start.local, Local({2005, 3, 14}, 12, 29, 58));
    EXPECT_DOUBLE_EQ(lines.windows[0].average, 22.0);
}

// The follower reads a log appended in pieces of any size as the report's
// plain reading reads it whole: the same records, the same final windows (all
// but the last one or two, which the end of the log would settle) and the
// same bad line.
TEST_F(LogFollowerTest, ReadsAGrowingLogAsTheReportReadsItWhole)
{
    static const char* const LineEnds[] = {"\r\n", "\r", "\n"};
    std::mt19937 random(20050314);
    for (int run = 0; run < 40; ++run) {
        std::string log;
        int temperature = 20;
        const size_t count = random() % 200;
        for (size_t i = 0; i < count; ++i) {
            temperature += static_cast<int>(random() % 7) - 3;
            char line[64];
            std::snprintf(line, sizeof line, "14.03.2005 %02zu:%u%u:%02u %s%02d", i / 60 % 24,
                          static_cast<unsigned>(i % 60 / 10), static_cast<unsigned>(random() % 10),
                          static_cast<unsigned>(random() % 60), temperature < 0 ? "-" : "",
                          temperature < 0 ? -temperature : temperature);
            log += random() % 150 == 0 ? "14.03.2005 12:00:00 2x" : line;
            log += LineEnds[random() % 3];
        }
        Write("");
        LogFollower follower(path_);
        std::vector<FollowedRecord> records;
        std::vector<WindowAverage> windows;
        std::optional<BadLine> badLine;
        for (size_t at = 0; at <= log.size();) {
            const size_t size = random() % 100;
            Add(log.substr(at, size));
            at += size;
            Collected lines = Read(follower);
            ASSERT_FALSE(lines.error);
            records.insert(records.end(), lines.records.begin(), lines.records.end());
            windows.insert(windows.end(), lines.windows.begin(), lines.windows.end());
            if (lines.badLine) {
                badLine = lines.badLine;
            }
        }

        int lastAccepted = 0;
        const auto whole = reference::Summarize(log, lastAccepted);
        const std::vector<std::string> lines = reference::SplitLines(log);
        size_t good = 0;
        while (good < lines.size() && ParseInteger(std::string_view(lines[good]).substr(20, 3))) {
            ++good;
        }
        ASSERT_EQ(records.size(), good) << "run " << run;
        for (size_t i = 0; i < good; ++i) {
            EXPECT_EQ(records[i].line, i + 1);
            EXPECT_EQ(records[i].temperature, *ParseInteger(std::string_view(lines[i]).substr(20, 3)));
        }
        if (const auto* error = std::get_if<LogError>(&whole)) {
            ASSERT_TRUE(badLine) << "run " << run;
            EXPECT_EQ(badLine->line, error->line);
            EXPECT_EQ(badLine->reason, error->text);
            continue;
        }
        EXPECT_FALSE(badLine) << "run " << run;
        const auto& expected = std::get<std::vector<WindowAverage>>(whole);
        ASSERT_LE(windows.size(), expected.size()) << "run " << run;
        EXPECT_GE(windows.size() + 2, expected.size()) << "run " << run;
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].start.time, expected[i].start.time) << "run " << run << ", window " << i;
            EXPECT_EQ(windows[i].average, expected[i].average) << "run " << run << ", window " << i;
        }
    }
}

// A log of count lines, some in a window each ten minutes, with every kind
// of line end.
std::string GeneratedLog(std::mt19937& random, size_t count)
{
    static const char* const LineEnds[] = {"\r\n", "\r", "\n"};
    std::string log;
    int temperature = 20;
    for (size_t i = 0; i < count; ++i) {
        temperature += static_cast<int>(random() % 7) - 3;
        char line[64];
        std::snprintf(line, sizeof line, "14.03.2005 %02zu:%u%u:%02u %s%02d", i / 60 % 24,
                      static_cast<unsigned>(i % 60 / 10), static_cast<unsigned>(random() % 10),
                      static_cast<unsigned>(random() % 60), temperature < 0 ? "-" : "",
                      temperature < 0 ? -temperature : temperature);
        log += line;
        log += LineEnds[random() % 3];
    }
    return log;
}

// A follower that goes on from another's point, anywhere in a line or between
// a CR and its LF, hands over what one reading the whole log does after it.
TEST_F(LogFollowerTest, GoesOnFromAPointAsIfItHadReadTheLinesBefore)
{
    std::mt19937 random(20050315);
    for (int run = 0; run < 60; ++run) {
        const std::string log = GeneratedLog(random, random() % 300);
        const size_t cut = log.empty() ? 0 : random() % log.size();
        Write(log.substr(0, cut));
        std::optional<FollowerPoint> point;
        Collected before;
        {
            LogFollower first(path_);
            before = Read(first);
            point = first.Point();
        }
        ASSERT_TRUE(point) << "run " << run;
        Write(log);
        LogFollower second(path_);
        ASSERT_TRUE(second.GoOn(*point)) << "run " << run;
        const Collected after = Read(second);
        EXPECT_FALSE(after.restarted);
        EXPECT_EQ(second.Offset(), log.size());

        LogFollower whole(path_);
        const Collected expected = Read(whole);
        std::vector<std::string> both = Described(before);
        const std::vector<std::string> added = Described(after);
        both.insert(both.end(), added.begin(), added.end());
        EXPECT_EQ(both, Described(expected)) << "run " << run << ", cut at " << cut;
        std::vector<WindowAverage> windows = before.windows;
        windows.insert(windows.end(), after.windows.begin(), after.windows.end());
        ASSERT_EQ(windows.size(), expected.windows.size()) << "run " << run;
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].start.time, expected.windows[i].start.time) << "run " << run << ", window " << i;
            EXPECT_EQ(windows[i].average, expected.windows[i].average) << "run " << run << ", window " << i;
        }
        // A bad line after the point is named by its number in the whole log.
        Add("14.03.2005 23:59:59 2x\n");
        const Collected bad = Read(second);
        ASSERT_TRUE(bad.badLine);
        EXPECT_EQ(bad.badLine->line, expected.records.size() + 1);
        EXPECT_FALSE(second.Point());
    }
}

// A point that does not fit the log is refused, and the log read whole.
TEST_F(LogFollowerTest, APointThatDoesNotFitTheLogIsRefused)
{
    const std::string log = "14.03.2005 12:29:55 20\r\n14.03.2005 12:29:58 22\r\n14.03.2005 12:30:05 22\r\n";
    struct Case {
        const char* name;
        std::function<void(const std::string& path, FollowerPoint& point)> change;
    };
    const Case cases[] = {
        {"as it was", [](const std::string&, FollowerPoint&) {}},
        {"another file",
         [&log](const std::string& path, FollowerPoint&) {
             const std::string other = path + ".new";
             std::ofstream(other, std::ios::binary) << log << log;
             fs::rename(other, path);
         }},
        {"cut", [](const std::string& path, FollowerPoint&) { fs::resize_file(path, 30); }},
        {"edited before the point",
         [&log](const std::string& path, FollowerPoint&) {
             std::string edited = log;
             edited[edited.size() - 4] = '3';
             std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << edited;
         }},
        {"edited at the start",
         [](const std::string& path, FollowerPoint&) {
             std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "15";
         }},
        {"no line end before it",
         [](const std::string& path, FollowerPoint& point) {
             // Noted in the last line's temperature, with hashes that match.
             NotedLog log;
             ASSERT_FALSE(OpenNotedLog(path, log));
             const std::optional<LogPoint> within = LogPoint::Note(path, log, point.log.length - 2);
             ASSERT_TRUE(within);
             point.log = *within;
         }},
        {"no averager's state",
         [](const std::string&, FollowerPoint& point) {
             point.averager.windowOpen = true;
             point.averager.openedBy = 7;
         }},
    };
    for (const Case& testCase : cases) {
        Write(log);
        std::optional<FollowerPoint> point;
        {
            LogFollower first(path_);
            Read(first);
            point = first.Point();
        }
        ASSERT_TRUE(point);
        Add("14.03.2005 12:30:16 22\r\n");
        testCase.change(path_, *point);
        LogFollower second(path_);
        const bool fits = testCase.name == std::string("as it was");
        EXPECT_EQ(second.GoOn(*point), fits) << testCase.name;
        const Collected lines = Read(second);
        EXPECT_EQ(lines.restarted, !fits) << testCase.name;
        if (fits) {
            EXPECT_EQ(Described(lines), (std::vector<std::string>{"4:22"}));
        }
    }
}

}  // namespace
