#include "LogForwarder.h"

#include "FollowState.h"
#include "LocalClock.h"
#include "RecordingSink.h"
#include "TestSystem.h"
#include "TopicNames.h"
#include "Utf8Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program's own encoding of a name on every system.
std::string Utf8(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

constexpr char Version[] = "1.4.0";
const QTimeZone Zone("Europe/Moscow");
const TopicNames Topics("tervalo", "box", "homeassistant");
const std::string Temperature = Topics.Temperature();
const std::string Average = Topics.Average();

// Lines first to first + count - 1 of a log with a line every 30 s from
// 14.03.2005 00:00:00, the temperature walking a degree at a time between
// 18 and 22.
std::string Lines(int first, int count)
{
    using namespace std::chrono;
    const sys_seconds start = sys_days(year{2005} / 3 / 14);
    std::string lines;
    char line[32];
    for (int i = first; i < first + count; ++i) {
        const sys_seconds at = start + seconds(30 * i);
        const year_month_day date(floor<days>(at));
        const hh_mm_ss time(at - floor<days>(at));
        const int written = std::snprintf(
            line, sizeof line, "%02u.%02u.%04d %02d:%02d:%02d %d\r\n", unsigned{date.day()}, unsigned{date.month()},
            int{date.year()}, static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count()), 18 + std::abs(i % 8 - 4));
        lines.append(line, static_cast<size_t>(written));
    }
    return lines;
}

// One run of tervalo-mqtt's forwarding without a broker: what it would
// publish and what it says are recorded.
struct Forwarding {
    Forwarding(const fs::path& log, std::optional<LogForwarder::StateFile> state, const QTimeZone& zone)
        : publisher(Topics, LocalClock(zone), sink),
          forwarder(Utf8(log), publisher, std::move(state), [this](const std::string& line) { said.push_back(line); })
    {
    }

    RecordingSink sink;
    ReadingPublisher publisher;
    std::vector<std::string> said;
    LogForwarder forwarder;
};

class LogForwarderTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("tervalo-forwarder");
        ASSERT_FALSE(directory_.empty());
        log_ = directory_ / Utf8Path("История.txt");
        stateFile_ = directory_ / "state" / "box.state";
    }
    void TearDown() override { fs::remove_all(directory_); }

    void Write(const std::string& bytes) const { std::ofstream(log_, std::ios::binary) << bytes; }
    void Add(const std::string& bytes) const { std::ofstream(log_, std::ios::binary | std::ios::app) << bytes; }
    // Another file in the log's place, as a copy moved over it.
    void Replace(const std::string& bytes) const
    {
        const fs::path other = directory_ / "new.txt";
        std::ofstream(other, std::ios::binary) << bytes;
        fs::remove(log_);
        fs::rename(other, log_);
    }

    LogForwarder::StateFile State(const char* version = Version, const QTimeZone& zone = Zone) const
    {
        return {stateFile_, version, LocalClock(zone).Fingerprint()};
    }
    // A forwarder keeping its state in stateFile_ (or none), started.
    std::unique_ptr<Forwarding> Started(std::optional<LogForwarder::StateFile> state,
                                        const QTimeZone& zone = Zone) const
    {
        auto forwarding = std::make_unique<Forwarding>(log_, std::move(state), zone);
        forwarding->forwarder.Start();
        return forwarding;
    }
    // What a start that reads the whole log publishes.
    std::vector<MqttMessage> WholeRead(const QTimeZone& zone = Zone) const
    {
        return Started(std::nullopt, zone)->sink.messages;
    }
    std::optional<FollowState> Kept() const { return FollowState::Load(stateFile_, Version, State().clock); }
    // The kept latest reading and window made into values no line of the
    // log has: a start that publishes them went on from the state.
    void MarkKept() const
    {
        std::optional<FollowState> kept = Kept();
        ASSERT_TRUE(kept && kept->latestReading && kept->latestWindow);
        kept->latestReading->temperature = 99;
        kept->latestWindow->average = 55.5;
        ASSERT_TRUE(kept->Save(stateFile_));
    }

    fs::path directory_;
    fs::path log_;
    fs::path stateFile_;
};

// A start from the kept state publishes just what a start that reads the
// whole log does, whatever the logger added meanwhile.
TEST_F(LogForwarderTest, ResumedStartPublishesWhatAWholeReadDoes)
{
    struct Case {
        const char* name;
        std::string added;
    };
    const Case cases[] = {
        {"nothing added", ""},
        {"a reading that closes a window not yet final", Lines(40, 1)},
        {"readings that close windows", Lines(40, 50)},
        {"half a line", "14.03.2005 00:20"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(stateFile_.parent_path());
        Write(Lines(0, 40));
        Started(State())->forwarder.Save();
        ASSERT_TRUE(Kept());
        Add(testCase.added);

        const auto resumed = Started(State());
        const std::vector<MqttMessage> whole = WholeRead();
        ASSERT_EQ(resumed->sink.Payloads(Temperature).size(), 1u);
        ASSERT_EQ(resumed->sink.Payloads(Average).size(), 1u);
        EXPECT_EQ(resumed->sink.messages, whole);
        EXPECT_TRUE(resumed->said.empty());
    }
}

// The kept latest reading and window go out again at a start, unless the
// lines added since bring newer ones.
TEST_F(LogForwarderTest, KeptLatestReadingAndWindowAreReplayed)
{
    Write(Lines(0, 40));
    Started(State());
    MarkKept();
    const auto unchanged = Started(State());
    EXPECT_EQ(unchanged->sink.Payloads(Temperature), std::vector<std::string>{"99"});
    ASSERT_EQ(unchanged->sink.Payloads(Average).size(), 1u);
    EXPECT_NE(unchanged->sink.Payloads(Average)[0].find("\"average\":55.5,"), std::string::npos);
    // The replayed values are kept again for the next start.
    ASSERT_TRUE(Kept() && Kept()->latestReading);
    EXPECT_EQ(Kept()->latestReading->temperature, 99);

    // One more reading: newer than the kept one, but no window became final.
    Add(Lines(40, 1));
    const auto grown = Started(State());
    EXPECT_EQ(grown->sink.Payloads(Temperature), std::vector<std::string>{"22"});
    ASSERT_EQ(grown->sink.Payloads(Average).size(), 1u);
    EXPECT_NE(grown->sink.Payloads(Average)[0].find("\"average\":55.5,"), std::string::npos);
}

// A kept state that does not fit is not gone on from: the log is read whole,
// what goes out is what a start without it publishes, and a state that fits
// is kept for the next start.
TEST_F(LogForwarderTest, AStateThatDoesNotFitMeansAWholeRead)
{
    const std::string log = Lines(0, 40);
    const QTimeZone otherZone("America/New_York");
    struct Case {
        const char* name;
        const char* version;
        const QTimeZone* zone;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"another version", "1.5.0", &Zone, {}},
        {"another time zone", Version, &otherZone, {}},
        {"another log", Version, &Zone, [&] { Replace("13.03.2005 23:59:30 20\r\n" + log); }},
        {"the log cut", Version, &Zone, [&] { fs::resize_file(log_, log.size() - 100); }},
        {"the log edited before the point", Version, &Zone,
         [&] {
             std::fstream file(log_, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(static_cast<std::streamoff>(log.size() - 3));
             file << '9';
         }},
        {"garbage", Version, &Zone,
         [&] { std::ofstream(stateFile_, std::ios::binary) << "tervalo-mqtt follow state 1\nversion \xff\n"; }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(stateFile_.parent_path());
        Write(log);
        Started(State());
        MarkKept();
        if (testCase.change) {
            testCase.change();
        }
        const LogForwarder::StateFile state = State(testCase.version, *testCase.zone);
        const auto restarted = Started(state, *testCase.zone);
        const std::vector<std::string> temperatures = restarted->sink.Payloads(Temperature);
        EXPECT_EQ(std::count(temperatures.begin(), temperatures.end(), "99"), 0);
        EXPECT_EQ(restarted->sink.messages, WholeRead(*testCase.zone));
        const auto rebuilt = FollowState::Load(stateFile_, state.version, state.clock);
        ASSERT_TRUE(rebuilt && rebuilt->latestReading);
        EXPECT_NE(rebuilt->latestReading->temperature, 99);
    }
}

// When the state is written: after the first read, after a read from the
// log's start, every ReadingsBetweenSaves readings and at the stop; a bad
// line removes it at once, and nothing is kept until the log can go on.
TEST_F(LogForwarderTest, SaveRhythm)
{
    constexpr int Between = static_cast<int>(LogForwarder::ReadingsBetweenSaves);
    Write(Lines(0, 10));
    const auto forwarding = Started(State());
    LogForwarder& forwarder = forwarding->forwarder;
    const auto keptLines = [this]() -> std::optional<uint64_t> {
        const auto kept = Kept();
        return kept ? std::optional(kept->point.lines) : std::nullopt;
    };
    struct Step {
        const char* name;
        std::function<void()> action;
        std::optional<uint64_t> kept;  // the lines the state stands after
    };
    const Step steps[] = {
        {"the first read", [] {}, 10},
        {"one reading short of a save",
         [&] {
             Add(Lines(10, Between - 1));
             forwarder.ReadNew();
         },
         10},
        {"the reading that makes it a save",
         [&] {
             Add(Lines(Between + 9, 1));
             forwarder.ReadNew();
         },
         Between + 10},
        {"the count starts again",
         [&] {
             Add(Lines(Between + 10, 5));
             forwarder.ReadNew();
         },
         Between + 10},
        {"the stop", [&] { forwarder.Save(); }, Between + 15},
        {"the log cut, read from its start",
         [&] {
             Write(Lines(0, 3));
             forwarder.ReadNew();
         },
         3},
        {"a bad line",
         [&] {
             Add("14.03.2005 00:01:30 2x\r\n");
             forwarder.ReadNew();
         },
         std::nullopt},
        {"a stop on it", [&] { forwarder.Save(); }, std::nullopt},
        {"the log replaced by a good one",
         [&] {
             Replace(Lines(0, 5));
             forwarder.ReadNew();
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(keptLines(), step.kept);
    }
    EXPECT_EQ(forwarding->said,
              std::vector<std::string>{"Line 4 of \"" + Utf8(log_) + "\": '2x' is not a valid integer value"});
}

// What keeps the log from being read is said once, and again only when it
// changes.
TEST_F(LogForwarderTest, SaysALogThatCannotBeReadOnceEachTimeItChanges)
{
    const auto forwarding = Started(State());
    LogForwarder& forwarder = forwarding->forwarder;
    forwarder.ReadNew();
    ASSERT_EQ(forwarding->said.size(), 1u);
    EXPECT_NE(forwarding->said[0].find(Utf8(log_)), std::string::npos);
    EXPECT_FALSE(fs::exists(stateFile_));

    Write(Lines(0, 2));
    forwarder.ReadNew();
    EXPECT_EQ(forwarding->said.size(), 1u);
    EXPECT_EQ(forwarding->sink.Payloads(Temperature).size(), 1u);
    fs::remove(log_);
    fs::create_directory(log_);
    forwarder.ReadNew();
    forwarder.ReadNew();
    ASSERT_EQ(forwarding->said.size(), 2u);
    EXPECT_NE(forwarding->said[1].find("Not a regular file"), std::string::npos);
}

}  // namespace
