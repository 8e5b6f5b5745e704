#include "LogFollower.h"

#include "CivilCalendar.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LogFollowerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tervalo-follow-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        path_ = (directory_ / "log.txt").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    void Add(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::app) << bytes; }

    fs::path directory_;
    std::string path_;
};

// "line:temperature" for each record, to compare whole reads at a glance.
std::vector<std::string> Described(const FollowedLines& lines)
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
    FollowedLines first = follower.ReadNew();
    EXPECT_TRUE(first.restarted);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(Described(first), (std::vector<std::string>{"1:23", "2:-5"}));
    ASSERT_EQ(first.records.size(), 2u);
    EXPECT_EQ(std::string(first.records[1].stamp.date.data(), 10), "14.03.2005");
    EXPECT_EQ(std::string(first.records[1].stamp.time.data(), 8), "12:30:16");
    EXPECT_EQ(first.records[1].stamp.local, Local({2005, 3, 14}, 12, 30, 16));

    const FollowedLines nothing = follower.ReadNew();
    EXPECT_FALSE(nothing.restarted);
    EXPECT_TRUE(nothing.records.empty());

    // The line's end arrives in two reads: a CR, then its LF, adding no line.
    Add("0:27 24\r");
    EXPECT_EQ(Described(follower.ReadNew()), (std::vector<std::string>{"3:24"}));
    Add("\n14.03.2005 12:30:38 25\n");
    const FollowedLines last = follower.ReadNew();
    EXPECT_FALSE(last.restarted);
    EXPECT_EQ(Described(last), (std::vector<std::string>{"4:25"}));
}

TEST_F(LogFollowerTest, UndatedLinesCarryNoLocalTime)
{
    Write("14.03.2005 25:30:05 23\r\n31.02.2005 12:30:05 23\r\n14.03.2005 12:30:05 23\r\n");
    LogFollower follower(path_);
    const FollowedLines lines = follower.ReadNew();
    ASSERT_EQ(lines.records.size(), 3u);
    EXPECT_FALSE(lines.records[0].stamp.local);
    EXPECT_FALSE(lines.records[1].stamp.local);
    EXPECT_EQ(lines.records[2].stamp.local, Local({2005, 3, 14}, 12, 30, 5));
}

TEST_F(LogFollowerTest, StopsAtABadLineAfterHandingBackTheLinesBeforeIt)
{
    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 2x\r\n14.03.2005 12:30:27 24\r\n");
    LogFollower follower(path_);
    const FollowedLines lines = follower.ReadNew();
    EXPECT_EQ(Described(lines), (std::vector<std::string>{"1:23"}));
    ASSERT_TRUE(lines.badLine);
    EXPECT_EQ(lines.badLine->line, 2u);
    EXPECT_EQ(lines.badLine->reason, "'2x' is not a valid integer value");
    EXPECT_EQ(follower.Stopped(), lines.badLine);

    Add("14.03.2005 12:30:38 25\r\n");
    const FollowedLines after = follower.ReadNew();
    EXPECT_TRUE(after.records.empty());
    EXPECT_FALSE(after.badLine);  // told once
}

TEST_F(LogFollowerTest, ACutOrReplacedLogIsReadAgainFromTheStart)
{
    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 24\r\n");
    LogFollower follower(path_);
    follower.ReadNew();

    Write("14.03.2005 13:00:00 20\r\n");  // shorter: cut
    FollowedLines cut = follower.ReadNew();
    EXPECT_TRUE(cut.restarted);
    EXPECT_EQ(Described(cut), (std::vector<std::string>{"1:20"}));

    // Another file under the name, longer than what was read.
    const std::string other = (directory_ / "other.txt").string();
    std::ofstream(other, std::ios::binary) << "15.03.2005 08:00:00 18\r\n15.03.2005 08:00:10 19\r\n"
                                           << "15.03.2005 08:00:20 19\r\n";
    fs::rename(other, path_);
    FollowedLines replaced = follower.ReadNew();
    EXPECT_TRUE(replaced.restarted);
    EXPECT_EQ(Described(replaced), (std::vector<std::string>{"1:18", "2:19", "3:19"}));
}

TEST_F(LogFollowerTest, ErrorsAreReportedAndTheLogIsReadWholeWhenItComesBack)
{
    LogFollower follower(path_);
    FollowedLines missing = follower.ReadNew();
    ASSERT_TRUE(missing.error);
    EXPECT_NE(missing.error->find("No such file or directory"), std::string::npos);
    EXPECT_NE(missing.error->find(path_), std::string::npos);
    EXPECT_TRUE(follower.ReadNew().error);

    Write("14.03.2005 12:30:05 23\r\n");
    FollowedLines back = follower.ReadNew();
    EXPECT_TRUE(back.restarted);
    EXPECT_FALSE(back.error);
    EXPECT_EQ(Described(back), (std::vector<std::string>{"1:23"}));

    fs::remove(path_);
    FollowedLines gone = follower.ReadNew();
    EXPECT_TRUE(gone.restarted);
    EXPECT_TRUE(gone.records.empty());
    EXPECT_TRUE(gone.error);

    // A folder or a FIFO in its place is refused at once.
    fs::create_directory(path_);
    EXPECT_NE(follower.ReadNew().error.value_or("").find("Is a directory"), std::string::npos);
    fs::remove(path_);
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_NE(follower.ReadNew().error.value_or("").find("Not a regular file"), std::string::npos);
    fs::remove(path_);

    Write("14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 24\r\n");
    FollowedLines again = follower.ReadNew();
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
    EXPECT_TRUE(follower.ReadNew().windows.empty());
    Add("14.03.2005 12:30:16 22\r\n");
    const FollowedLines lines = follower.ReadNew();
    ASSERT_EQ(lines.windows.size(), 1u);
    EXPECT_EQ(std::string(lines.windows[0].start.time.data(), 8), "12:29:58");
    EXPECT_EQ(lines.windows[0].start.local, Local({2005, 3, 14}, 12, 29, 58));
    EXPECT_DOUBLE_EQ(lines.windows[0].average, 22.0);
}

}  // namespace
