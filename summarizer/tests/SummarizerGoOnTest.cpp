// Runs that go on from the last one: over logs grown in steps, each run's
// report equals, byte for byte, what a run over the whole log writes (or
// fails as that run fails); whatever no longer matches makes a run read the
// whole log; a run stopped at any step is repaired by the next.

#include "LogOs.h"
#include "LogText.h"
#include "RandomLog.h"
#include "ReferenceSummary.h"
#include "ReportState.h"
#include "ReportText.h"
#include "Summarizer.h"
#include "TestSystem.h"
#include "Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logtext::Line;

constexpr char Separator = ',';
const fs::path LogName = Utf8Path(Summarizer::LogFileName);
const std::string ReportName(Summarizer::ReportFileName);
const std::string StateName(Summarizer::StateFileName);

// Lines as the logging program writes them, a reading every 10 or 11 s from
// start on; temperatures wander, with a jump now and then.
std::vector<std::string> Readings(size_t count, int start = 12 * 3600 + 29 * 60, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    int second = start;
    int temperature = 21;
    for (size_t i = 0; i < count; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
        temperature += static_cast<int>(random() % 3) - 1;
        const int shown = random() % 23 == 0 ? temperature + 9 : temperature;
        char field[8];
        std::snprintf(field, sizeof field, shown < 0 ? "-%02d" : "%02d", std::abs(shown));
        lines.push_back(Line(time, field));
        second += 10 + static_cast<int>(random() % 2);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n")
{
    return logtext::Log(lines, lineEnd);
}

// The log cut into steps of the given sizes in lines, the rest in one.
std::vector<std::string> Steps(const std::string& log, const std::vector<size_t>& lineCounts)
{
    std::vector<std::string> steps;
    size_t at = 0;
    for (const size_t count : lineCounts) {
        size_t end = at;
        for (size_t i = 0; i < count && end < log.size(); ++i) {
            end = log.find_first_of("\r\n", end);
            if (end == std::string::npos) {
                end = log.size();
                break;
            }
            end += log.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        }
        steps.push_back(log.substr(at, end - at));
        at = end;
    }
    steps.push_back(log.substr(at));
    return steps;
}

std::vector<size_t> Repeated(size_t count, size_t times)
{
    return std::vector<size_t>(times, count);
}

class SummarizerGoOnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("averlin-goon");
        ASSERT_FALSE(directory_.empty());
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    static void Write(const fs::path& name, const std::string& bytes, std::ios::openmode mode = std::ios::trunc)
    {
        std::ofstream(name, std::ios::binary | std::ios::out | mode) << bytes;
    }
    static std::string Read(const fs::path& name)
    {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // What a run over the whole log gives: the report's bytes, or the error.
    static std::string Expected(const std::string& log, int lastAccepted = 0)
    {
        const auto outcome = reference::Summarize(log, lastAccepted);
        if (const auto* error = std::get_if<LogError>(&outcome)) {
            return "error at line " + std::to_string(error->line) + ": " + error->text;
        }
        return ReportText(std::get<std::vector<WindowAverage>>(outcome), Separator);
    }

    // One run, as a new process would do it: the report's bytes or the error
    // (the report then as it was before).
    static std::string RunOnce(bool* wentOn = nullptr, char separator = Separator)
    {
        const std::string before = Read(ReportName);
        Summarizer summarizer;
        const auto error = summarizer.Run(separator);
        if (wentOn != nullptr) {
            *wentOn = summarizer.WentOn();
        }
        if (error) {
            EXPECT_EQ(Read(ReportName), before) << "a failed run changed the report";
            return "error at line " + std::to_string(error->line) + ": " + error->text;
        }
        return Read(ReportName);
    }

    fs::path directory_;
    fs::path previous_;
};

struct GrowthRow {
    std::string name;
    std::vector<std::string> steps;
    // From this step on (counted from 0) every run goes on from the last.
    size_t goesOnFrom = SIZE_MAX;
};

void PrintTo(const GrowthRow& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<GrowthRow> GrowthRows()
{
    const std::string regular = Joined(Readings(300));
    const std::string shorter = Joined(Readings(160));
    std::vector<std::string> withBadLine = Readings(200);
    withBadLine[150] = Line("13:00:00", "2x");
    std::vector<GrowthRow> rows{
        {"LineAtATime", Steps(shorter, Repeated(1, 159)), 70},
        {"BlockAtATime", Steps(regular, Repeated(57, 5)), 2},
        {"LF", Steps(Joined(Readings(200), "\n"), Repeated(13, 14)), 6},
        {"CR", Steps(Joined(Readings(200), "\r"), Repeated(13, 14)), 6},
        {"BadLineAppears", Steps(Joined(withBadLine), Repeated(40, 4)), SIZE_MAX},
    };
    // Long enough that the whole run reads most of it at full speed: the bad
    // line's number counts the lines read that way.
    std::vector<std::string> longWithBadLine = Readings(20060);
    longWithBadLine[20030] = Line("13:00:00", "");
    rows.push_back({"BadLineInALongLog", Steps(Joined(longWithBadLine), {20000, 20}), 1});
    // The clock set back across the point a run goes on from: windows follow
    // the lines, not the clock.
    std::vector<std::string> setBack = Readings(120);
    const std::vector<std::string> earlier = Readings(120, 12 * 3600 + 5 * 60, 11);
    setBack.insert(setBack.end(), earlier.begin(), earlier.end());
    rows.push_back({"ClockSetBack", Steps(Joined(setBack), Repeated(25, 9)), 3});
    // A last line written in pieces: its end, then its temperature, come later.
    const std::string pieces = Joined(Readings(130));
    std::vector<std::string> split = Steps(pieces, {100});
    const std::string& rest = split[1];
    rows.push_back({"LastLineCompletedLater",
                    {split[0], rest.substr(0, 17), rest.substr(17, 4), rest.substr(21, 1), rest.substr(22, 1),
                     rest.substr(23, 30), rest.substr(53)},
                    1});
    // CR LF cut between its CR and its LF.
    const size_t cr = pieces.find('\r', 2000);
    rows.push_back({"CrLfSplit", {pieces.substr(0, cr + 1), pieces.substr(cr + 1)}, 1});
    // The log ends in a window opened by its last line alone, then grows.
    const std::string opened = Joined(Readings(150));
    const size_t mark = opened.find(" 12:50:");
    const size_t lineEnd = opened.find("\r\n", mark) + 2;
    rows.push_back({"EndsInAWindowOpenedByItsLastLine", {opened.substr(0, lineEnd), opened.substr(lineEnd)}, 1});
    return rows;
}

class GrowthTest : public SummarizerGoOnTest, public ::testing::WithParamInterface<GrowthRow> {};

TEST_P(GrowthTest, EachRunEqualsAWholeRun)
{
    const GrowthRow& row = GetParam();
    std::string log;
    Write(LogName, "");
    for (size_t step = 0; step < row.steps.size(); ++step) {
        log += row.steps[step];
        Write(LogName, row.steps[step], std::ios::app);
        bool wentOn = false;
        const std::string expected = Expected(log);
        ASSERT_EQ(RunOnce(&wentOn), expected) << "step " << step << ", log:\n" << log;
        // A run that fails keeps the state as it was: it goes on next time.
        if (step >= row.goesOnFrom && !expected.starts_with("error")) {
            EXPECT_TRUE(wentOn) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, GrowthTest, ::testing::ValuesIn(GrowthRows()),
                         [](const auto& info) { return info.param.name; });

// Random logs of every shape, grown in random steps.
TEST_F(SummarizerGoOnTest, RandomLogsGrownInRandomSteps)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        const std::string whole = logtext::RandomLog(random, 400);
        fs::remove(LogName);
        fs::remove(ReportName);
        fs::remove(StateName);
        Write(LogName, "");
        std::string log;
        for (size_t at = 0; at < whole.size();) {
            const size_t size = 1 + random() % (random() % 4 == 0 ? 2000 : 60);
            const std::string step = whole.substr(at, size);
            at += size;
            log += step;
            Write(LogName, step, std::ios::app);
            ASSERT_EQ(RunOnce(), Expected(log)) << "round " << round << ", log:\n" << log;
        }
    }
}

// Something no longer matches what the last run left: the run reads the whole
// log, and its report is still the whole run's.
struct MismatchRow {
    std::string name;
    std::function<void()> change;
    char separator = Separator;
};

void PrintTo(const MismatchRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string MismatchLog = Joined(Readings(400));

void FlipByte(const fs::path& name, long offset)
{
    std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(offset, offset < 0 ? std::ios::end : std::ios::beg);
    const char byte = static_cast<char>(file.get());
    file.seekp(offset, offset < 0 ? std::ios::end : std::ios::beg);
    file.put(byte == '2' ? '3' : '2');
}

void EditState(const std::function<void(ReportState&)>& edit)
{
    std::ifstream in(StateName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto state = ReportState::Parse(text.str());
    ASSERT_TRUE(state.has_value());
    edit(*state);
    std::ofstream(StateName, std::ios::binary | std::ios::trunc) << state->Text();
}

std::vector<MismatchRow> MismatchRows()
{
    const auto appendLog = [](const std::string& bytes) {
        std::ofstream(LogName, std::ios::binary | std::ios::app) << bytes;
    };
    return {
        {"LogReplaced",
         [] {
             std::ofstream(fs::path(LogName) += ".new", std::ios::binary) << MismatchLog;
             fs::rename(fs::path(LogName) += ".new", LogName);
         }},
        {"LogCut", [] { fs::resize_file(LogName, MismatchLog.rfind("\r\n", MismatchLog.size() - 100) + 2); }},
        {"LogRotated",
         [] {
             fs::rename(LogName, fs::path(LogName) += ".1");
             std::ofstream(LogName, std::ios::binary) << Joined(Readings(200, 15 * 3600));
         }},
        {"LogEditedAtItsStart", [] { FlipByte(LogName, 21); }},
        {"LogEditedBeforeTheResumePoint", [] { FlipByte(LogName, -1200); }},
        {"LogEditedAtTheResumePoint",
         [appendLog] {
             FlipByte(LogName, -3);
             appendLog(Line("14:00:00", "22") + "\r\n");
         }},
        {"ReportEdited", [] { FlipByte(ReportName, -5); }},
        {"ReportEditedEarlier", [] { FlipByte(ReportName, 70); }},
        {"ReportGrown", [] { std::ofstream(ReportName, std::ios::binary | std::ios::app) << "x\r\n"; }},
        {"ReportGone", [] { fs::remove(ReportName); }},
        {"StateGarbled", [] { FlipByte(StateName, 40); }},
        {"StateCut", [] { fs::resize_file(StateName, fs::file_size(StateName) / 2); }},
        {"StateEmpty", [] { fs::resize_file(StateName, 0); }},
        {"StateOfAnotherVersion", [] { EditState([](ReportState& state) { state.version += ".1"; }); }},
        {"StatePointingElsewhere", [] { EditState([](ReportState& state) { state.resumeOffset -= 1; }); }},
        {"OtherDecimalSeparator", [] {}, '.'},
    };
}

class MismatchTest : public SummarizerGoOnTest, public ::testing::WithParamInterface<MismatchRow> {};

TEST_P(MismatchTest, ReadsTheWholeLog)
{
    const MismatchRow& row = GetParam();
    Write(LogName, MismatchLog);
    bool wentOn = false;
    ASSERT_EQ(RunOnce(&wentOn), Expected(MismatchLog));
    ASSERT_FALSE(wentOn);
    ASSERT_TRUE(fs::exists(StateName));
    // Unchanged, the next run goes on.
    ASSERT_EQ(RunOnce(&wentOn), Expected(MismatchLog));
    ASSERT_TRUE(wentOn);

    row.change();
    const std::string log = Read(LogName);
    ASSERT_EQ(
        RunOnce(&wentOn, row.separator), row.separator == Separator ? Expected(log) : [&] {
            std::string report = Expected(log);
            for (char& byte : report) {
                byte = byte == ',' ? '.' : byte;
            }
            return report;
        }());
    EXPECT_FALSE(wentOn);
    // And from then on goes on again.
    Write(LogName, Joined(Readings(60, 16 * 3600)), std::ios::app);
    const std::string grown = Read(LogName);
    if (row.separator == Separator) {
        EXPECT_EQ(RunOnce(&wentOn), Expected(grown));
        EXPECT_TRUE(wentOn);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, MismatchTest, ::testing::ValuesIn(MismatchRows()),
                         [](const auto& info) { return info.param.name; });

// The window carries the last accepted value from run to run: a run whose
// windows depend on it goes on only from the value the whole run started from.
TEST_F(SummarizerGoOnTest, WindowsThatDependOnTheCarriedValueGoOnOnlyFromIt)
{
    // The first window opens with a jump, so it counts the carried value.
    std::vector<std::string> lines = Readings(200);
    lines[0] = Line("12:29:00", "40");
    Write(LogName, Joined(lines));
    Summarizer summarizer;
    ASSERT_EQ(summarizer.Run(Separator), std::nullopt);
    EXPECT_EQ(Read(ReportName), Expected(Joined(lines), 0));
    const int carried = summarizer.LastAccepted();
    ASSERT_NE(carried, 0);
    const std::vector<std::string> more = Readings(30, 15 * 3600);
    lines.insert(lines.end(), more.begin(), more.end());
    Write(LogName, Joined(more), std::ios::app);
    ASSERT_EQ(summarizer.Run(Separator), std::nullopt);
    EXPECT_FALSE(summarizer.WentOn());
    EXPECT_EQ(Read(ReportName), Expected(Joined(lines), carried));

    // A log whose first window opens without a jump goes on whatever is carried.
    lines = Readings(200);
    Write(LogName, Joined(lines));
    ASSERT_EQ(summarizer.Run(Separator), std::nullopt);
    Write(LogName, Joined(more), std::ios::app);
    ASSERT_EQ(summarizer.Run(Separator), std::nullopt);
    EXPECT_TRUE(summarizer.WentOn());
    lines.insert(lines.end(), more.begin(), more.end());
    EXPECT_EQ(Read(ReportName), Expected(Joined(lines), 0));
}

// A run stopped where a killed process would stop leaves the report whole
// lines and as before or with the new lines; the next run repairs the rest.
TEST_F(SummarizerGoOnTest, ARunStoppedAtAnyStepIsRepairedByTheNext)
{
    struct Stopped {};
    for (const RunStep stop : {RunStep::ReportReplaced, RunStep::TailCut, RunStep::TailAppended, RunStep::TailSynced}) {
        SCOPED_TRACE(static_cast<int>(stop));
        fs::remove(StateName);
        fs::remove(ReportName);
        // A report ending in an open window (from 13:20), whose line the
        // next run rewrites.
        std::string log = Joined(Readings(305));
        Write(LogName, log);
        ASSERT_EQ(RunOnce(), Expected(log));
        const std::string more = Joined(Readings(60, 13 * 3600 + 23 * 60, 3));
        if (stop == RunStep::ReportReplaced) {
            fs::remove(StateName);  // a whole run
        }
        Write(LogName, more, std::ios::app);
        log += more;
        bool reached = false;
        {
            Summarizer summarizer;
            summarizer.SetStepHook([&](RunStep step) {
                if (step == stop) {
                    reached = true;
                    throw Stopped{};
                }
            });
            EXPECT_THROW(summarizer.Run(Separator), Stopped);
        }
        ASSERT_TRUE(reached);
        const std::string left = Read(ReportName);
        ASSERT_TRUE(left.empty() || left.ends_with("\r\n"));
        bool wentOn = true;
        EXPECT_EQ(RunOnce(&wentOn), Expected(log));
        EXPECT_FALSE(wentOn);
        // Then it goes on again.
        const std::string last = Joined(Readings(20, 16 * 3600, 5));
        Write(LogName, last, std::ios::app);
        log += last;
        EXPECT_EQ(RunOnce(&wentOn), Expected(log));
        EXPECT_TRUE(wentOn);
    }
}

// A run that goes on reads a few kilobytes of a long log, and rewrites the
// report's last lines in place.
TEST_F(SummarizerGoOnTest, GoesOnInPlace)
{
    const std::string log = Joined(Readings(20000));
    Write(LogName, log);
    ASSERT_EQ(RunOnce(), Expected(log));
    templog::os::FileStatus before;
    ASSERT_EQ(templog::os::StatusOf(ReportName, before), 0);
    const std::string more = Joined(Readings(57, 20 * 3600));
    Write(LogName, more, std::ios::app);
    bool wentOn = false;
    ASSERT_EQ(RunOnce(&wentOn), Expected(log + more));
    EXPECT_TRUE(wentOn);
    templog::os::FileStatus after;
    ASSERT_EQ(templog::os::StatusOf(ReportName, after), 0);
    EXPECT_EQ(after.device, before.device);
    EXPECT_EQ(after.inode, before.inode);
}

}  // namespace
