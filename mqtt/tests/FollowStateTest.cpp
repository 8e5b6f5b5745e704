/*
 * Checks that a follow state comes back unchanged from its text and from a file, and that altered
 * text or impossible values are refused. Sample() fills a state; the tests pass it through Text()
 * and Parse(), or Save() and Load(), and compare the result with the original, then damage it and
 * expect nothing back. The folder test needs no sample: it hands the candidate settings to
 * Folder() as plain arguments, so the real environment plays no part.
 */
#include "FollowState.h"

#include "StampReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The text must be laid out as "14.03.2005 12:30:05": the time is copied from offset 11, past ten
// date characters and a space, and no length is checked.
LogStamp Stamp(const char* text)
{
    LogStamp stamp;
    std::memcpy(stamp.date.data(), text, stamp.date.size());
    std::memcpy(stamp.time.data(), text + 11, stamp.time.size());
    stamp.local = StampReader().Read(text);
    return stamp;
}

FollowState Sample()
{
    FollowState state;
    state.version = "1.4.0";
    state.clock = 0x0123456789abcdefULL;
    state.point.log.device = 2049;
    state.point.log.inode = 131074;
    state.point.log.length = 72000;
    state.point.lines = 2880;
    state.point.log.headHash = 14695981039346656037ULL;
    state.point.log.checkFrom = 67904;
    state.point.log.tailHash = 42;
    auto& averager = state.point.averager;
    averager.lastAccepted = -5;
    averager.seenFirst = true;
    averager.previousTemperature = -4;
    averager.windowOpen = true;
    averager.leftMark = true;
    averager.openedBy = 2;
    averager.windowStart = Stamp("14.03.2005 12:30:05");
    averager.sum = -120;
    averager.samples = 30;
    averager.lastAcceptedBeforeOpening = -6;
    averager.holdingClosed = true;
    averager.closed = {Stamp("14.03.2005 12:20:01"), -5.1754385964912277};
    averager.closedSum = -295;
    averager.closedSamples = 57;
    state.latestReading = FollowedRecord{2880, Stamp("14.03.2005 12:34:59"), -4};
    state.latestWindow = WindowAverage{Stamp("14.03.2005 12:10:00"), 0.1};
    return state;
}

TEST(FollowStateTest, ReadsBackWhatItWrote)
{
    const FollowState state = Sample();
    const auto parsed = FollowState::Parse(state.Text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, state);
    // The stamps' local times are read again from their characters.
    EXPECT_EQ(parsed->latestReading->stamp.local, state.latestReading->stamp.local);
    EXPECT_EQ(parsed->point.averager.windowStart.local, state.point.averager.windowStart.local);
    // 0.1 has no exact binary form, so exact equality here needs a text with enough digits to
    // restore the same double.
    EXPECT_EQ(parsed->latestWindow->average, 0.1);
    EXPECT_EQ(parsed->point.averager.closed.average, state.point.averager.closed.average);

    // Neither a reading nor a window yet, and a stamp of any bytes.
    FollowState empty = Sample();
    empty.latestReading.reset();
    empty.latestWindow.reset();
    // Only the date's characters change; the local time Sample() read stays in this state. The
    // parsed copy has no local time and still has to compare equal, so equality does not cover
    // that field, which is why it is checked separately.
    empty.point.averager.windowStart.date[0] = '\n';
    const auto parsedEmpty = FollowState::Parse(empty.Text());
    ASSERT_TRUE(parsedEmpty);
    EXPECT_EQ(*parsedEmpty, empty);
    EXPECT_FALSE(parsedEmpty->latestReading);
    EXPECT_FALSE(parsedEmpty->point.averager.windowStart.local);
}

// Anything but the very bytes written is no state.
TEST(FollowStateTest, RefusesAnyOtherBytes)
{
    const std::string text = Sample().Text();
    struct Case {
        const char* name;
        std::string text;
    };
    // The replaced lengths are those of the searched texts, 16 and 14 characters. If a key were
    // renamed, find() would return npos and replace() would throw, so the case cannot quietly test
    // unchanged text.
    std::string changedValue = text;
    changedValue.replace(changedValue.find("log-offset 72000"), 16, "log-offset 72001");
    std::string leadingZero = text;
    leadingZero.replace(leadingZero.find("log-lines 2880"), 14, "log-lines 02880");
    // These two states are written by Text() itself, so their form is right and only the values
    // can be the reason for refusal.
    FollowState overflowing = Sample();
    overflowing.point.averager.sum = INT64_MAX;
    FollowState hot = Sample();
    hot.point.averager.lastAccepted = 1000;
    const Case cases[] = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() / 2)},
        {"without its last line end", text.substr(0, text.size() - 1)},
        {"a value changed", changedValue},
        {"a number spelled otherwise", leadingZero},
        {"something after it", text + "x"},
        {"another heading", "tervalo-mqtt follow state 2" + text.substr(text.find('\n'))},
        {"a sum no window reaches", overflowing.Text()},
        {"a temperature no line holds", hot.Text()},
        {"garbage", std::string(300, '\xff')},
    };
    for (const Case& testCase : cases) {
        EXPECT_FALSE(FollowState::Parse(testCase.text)) << testCase.name;
    }
}

TEST(FollowStateTest, FolderFollowsTheServiceManagerThenTheUsersStateHome)
{
    EXPECT_EQ(FollowState::Folder("/var/lib/tervalo:/var/lib/tervalo-mqtt/broker.lan", "/home/a/.state", "/home/a"),
              fs::path("/var/lib/tervalo-mqtt/broker.lan"));
    EXPECT_EQ(FollowState::Folder("/var/lib/own", nullptr, nullptr), fs::path("/var/lib/own"));
    // Without the first argument the state home is used, with the program's own folder added. In
    // the next line an empty first argument counts as absent and a relative state home is passed
    // over, which leaves .local/state under the home folder.
    EXPECT_EQ(FollowState::Folder(nullptr, "/home/a/.state", "/home/a"), fs::path("/home/a/.state/tervalo-mqtt"));
    EXPECT_EQ(FollowState::Folder("", "relative", "/home/a"), fs::path("/home/a/.local/state/tervalo-mqtt"));
    EXPECT_FALSE(FollowState::Folder(nullptr, nullptr, nullptr));
    EXPECT_EQ(FollowState::File("/var/lib/x", "cupboard-istoriya"), fs::path("/var/lib/x/cupboard-istoriya.state"));
}

TEST(FollowStateTest, SavedLoadedAndReplaced)
{
    // The process id keeps test runs going on at the same time out of each other's folder; what an
    // earlier run left there is removed first.
    const fs::path folder = fs::temp_directory_path() / ("tervalo-follow-state-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // The folder "made" does not exist yet, so the first Save() has to create it.
    const fs::path file = FollowState::File(folder / "made", "box");
    FollowState state = Sample();
    ASSERT_TRUE(state.Save(file));
    EXPECT_EQ(FollowState::Load(file), state);
    // One more 25-byte line, so the second Save() must replace the file's contents for Load() to
    // match.
    state.point.log.length += 25;
    ASSERT_TRUE(state.Save(file));
    EXPECT_EQ(FollowState::Load(file), state);
    EXPECT_FALSE(fs::exists(file.string() + ".new"));

    // The temporary stream is closed at the end of this statement, so the extra byte is in the
    // file before Load() reads it.
    std::ofstream(file, std::ios::binary | std::ios::app) << "x";
    EXPECT_FALSE(FollowState::Load(file));
    FollowState::Remove(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(FollowState::Load(file));
    fs::remove_all(folder);
}

}  // namespace
