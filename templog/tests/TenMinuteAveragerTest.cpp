#include "LogText.h"
#include "ReferenceSummary.h"
#include "TenMinuteAverager.h"
#include "WindowSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Record i's time encodes i: hour i, and the minute's last digit says whether
// it is on the mark.
std::string TimeOf(size_t index, bool onMark)
{
    char time[32];
    std::snprintf(time, sizeof time, "%02zu:3%c:00", index, onMark ? '0' : '5');
    return time;
}

size_t IndexOf(const LogStamp& stamp)
{
    return static_cast<size_t>((stamp.time[0] - '0') * 10 + (stamp.time[1] - '0'));
}

struct Scanned {
    std::vector<size_t> firsts;
    std::vector<double> averages;
    int lastAccepted = 0;
};

Scanned Averaged(const std::vector<bool>& onMark, const std::vector<int>& temps, int lastAccepted)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < onMark.size(); ++i) {
        lines.push_back(logtext::Line(TimeOf(i, onMark[i]), std::to_string(temps[i])));
    }
    TenMinuteAverager averager(lastAccepted);
    for (size_t i = 0; i < lines.size(); ++i) {
        averager.Add({lines[i].data(), temps[i], onMark[i]});
    }
    averager.Finish();
    Scanned scanned;
    for (const WindowAverage& window : averager.TakeWindows()) {
        scanned.firsts.push_back(IndexOf(window.start));
        scanned.averages.push_back(window.average);
    }
    scanned.lastAccepted = averager.LastAccepted();
    return scanned;
}

Scanned ScannedByReference(const std::vector<bool>& onMark, const std::vector<int>& temps, int lastAccepted)
{
    Scanned scanned;
    for (const reference::Window& window : reference::ScanWindows(onMark, temps, lastAccepted)) {
        scanned.firsts.push_back(window.first);
        scanned.averages.push_back(window.average);
    }
    scanned.lastAccepted = lastAccepted;
    return scanned;
}

// Every pattern of records on and off the mark up to twelve records, each
// with temperatures that make every window's average its own and with jumps
// at some records: the single pass cuts and averages as the two scans do.
TEST(TenMinuteAveragerTest, AgreesWithTheTwoScansOnEveryPatternOfMarks)
{
    constexpr size_t Longest = 12;
    for (size_t count = 0; count <= Longest; ++count) {
        for (uint32_t pattern = 0; pattern < (1u << count); ++pattern) {
            std::vector<bool> onMark(count);
            std::vector<int> temps(count);
            for (size_t i = 0; i < count; ++i) {
                onMark[i] = (pattern >> i) & 1;
                // Steps of 1 and 2 pass the filter; every fifth record jumps.
                temps[i] = static_cast<int>(i % 5 == 4 ? 40 + i : 10 + (i * 7) % 3);
            }
            const Scanned single = Averaged(onMark, temps, 7);
            const Scanned scans = ScannedByReference(onMark, temps, 7);
            ASSERT_EQ(single.firsts, scans.firsts) << "count " << count << " pattern " << pattern;
            ASSERT_EQ(single.averages, scans.averages) << "count " << count << " pattern " << pattern;
            ASSERT_EQ(single.lastAccepted, scans.lastAccepted) << "count " << count << " pattern " << pattern;
        }
    }
}

class CollectedWindows : public WindowSink {
public:
    void WindowClosed(const WindowAverage& window) override { windows.push_back(window); }
    std::vector<WindowAverage> windows;
};

// After every record of every pattern of marks up to ten records, the windows
// handed over so far and those that finishing a copy adds are what the two
// scans make of the records so far; the original goes on unchanged. So a
// window is handed over only once no later record can change it, but soon,
// and a copy shows the windows still open.
TEST(TenMinuteAveragerTest, AFinishedCopyShowsTheLogSoFar)
{
    constexpr size_t Longest = 10;
    for (size_t count = 0; count <= Longest; ++count) {
        for (uint32_t pattern = 0; pattern < (1u << count); ++pattern) {
            std::vector<bool> onMark;
            std::vector<int> temps;
            std::vector<std::string> lines;
            CollectedWindows final;
            TenMinuteAverager averager(7, &final);
            for (size_t i = 0; i <= count; ++i) {
                TenMinuteAverager copy = averager;
                CollectedWindows rest;
                copy.SetWindowSink(&rest);
                copy.Finish();
                // At most the window closed last and the open one are held back.
                ASSERT_LE(rest.windows.size(), 2u) << "pattern " << pattern << " after " << i;
                std::vector<size_t> firsts;
                std::vector<double> averages;
                for (const auto* windows : {&final.windows, &rest.windows}) {
                    for (const WindowAverage& window : *windows) {
                        firsts.push_back(IndexOf(window.start));
                        averages.push_back(window.average);
                    }
                }
                const Scanned scans = ScannedByReference(onMark, temps, 7);
                ASSERT_EQ(firsts, scans.firsts) << "pattern " << pattern << " after " << i;
                ASSERT_EQ(averages, scans.averages) << "pattern " << pattern << " after " << i;
                ASSERT_EQ(copy.LastAccepted(), scans.lastAccepted) << "pattern " << pattern << " after " << i;
                if (i == count) {
                    break;
                }
                onMark.push_back((pattern >> i) & 1);
                temps.push_back(static_cast<int>(i % 5 == 4 ? 40 + i : 10 + (i * 7) % 3));
                lines.push_back(logtext::Line(TimeOf(i, onMark[i]), std::to_string(temps[i])));
                averager.Add({lines[i].data(), temps[i], onMark[i]});
            }
        }
    }
}

// Split after every record of every pattern of marks up to ten records: an
// averager that goes on from the saved state of the first part (a fresh one,
// as a later run has) hands over the windows the unbroken run does.
TEST(TenMinuteAveragerTest, GoesOnFromASavedStateAsIfNeverStopped)
{
    constexpr size_t Longest = 10;
    for (size_t count = 0; count <= Longest; ++count) {
        for (uint32_t pattern = 0; pattern < (1u << count); ++pattern) {
            std::vector<bool> onMark(count);
            std::vector<int> temps(count);
            std::vector<std::string> lines(count);
            for (size_t i = 0; i < count; ++i) {
                onMark[i] = (pattern >> i) & 1;
                temps[i] = static_cast<int>(i % 5 == 4 ? 40 + i : 10 + (i * 7) % 3);
                lines[i] = logtext::Line(TimeOf(i, onMark[i]), std::to_string(temps[i]));
            }
            const Scanned scans = ScannedByReference(onMark, temps, 7);
            for (size_t split = 0; split <= count; ++split) {
                CollectedWindows windows;
                TenMinuteAverager first(7, &windows);
                for (size_t i = 0; i < split; ++i) {
                    first.Add({lines[i].data(), temps[i], onMark[i]});
                }
                TenMinuteAverager second(0, &windows);
                ASSERT_TRUE(second.Restore(first.Saved()));
                for (size_t i = split; i < count; ++i) {
                    second.Add({lines[i].data(), temps[i], onMark[i]});
                }
                second.Finish();
                std::vector<size_t> firsts;
                std::vector<double> averages;
                for (const WindowAverage& window : windows.windows) {
                    firsts.push_back(IndexOf(window.start));
                    averages.push_back(window.average);
                }
                ASSERT_EQ(firsts, scans.firsts) << "pattern " << pattern << " split " << split;
                ASSERT_EQ(averages, scans.averages) << "pattern " << pattern << " split " << split;
                ASSERT_EQ(second.LastAccepted(), scans.lastAccepted) << "pattern " << pattern << " split " << split;
            }
        }
    }
}

// Restore takes every state a run reaches, and refuses, changing nothing,
// those no log leads to: whichever file a kept state came from, an averager
// restored from it neither overflows nor divides by zero.
TEST(TenMinuteAveragerTest, RefusesAStateItCannotBeIn)
{
    // A window open after one that closed and is held: every field in use.
    const std::vector<bool> onMark = {false, true, false, false, true, false};
    const std::vector<int> temps = {20, 21, 27, 22, -99, 999};
    std::vector<std::string> lines;
    TenMinuteAverager running(5);
    for (size_t i = 0; i + 1 < onMark.size(); ++i) {
        lines.push_back(logtext::Line(TimeOf(i, onMark[i]), std::to_string(temps[i])));
        running.Add({lines.back().data(), temps[i], onMark[i]});
    }
    const TenMinuteAverager::State reached = running.Saved();
    ASSERT_TRUE(reached.windowOpen && reached.holdingClosed);

    constexpr int64_t Most = TenMinuteAverager::LargestSamples;
    constexpr int64_t Hottest = 999;
    using State = TenMinuteAverager::State;
    struct Case {
        const char* name;
        void (*change)(State&);
        bool plausible;
    };
    const Case cases[] = {
        {"as reached", [](State&) {}, true},
        {"the widest temperatures a line holds",
         [](State& s) {
             s.lastAccepted = -999;
             s.previousTemperature = 999;
             s.lastAcceptedBeforeOpening = 999;
         },
         true},
        {"the most samples, each as hot as can be",
         [](State& s) {
             s.samples = Most;
             s.sum = Hottest * Most;
             s.closedSamples = Most;
             s.closedSum = -Hottest * Most;
         },
         true},
        {"a window opened in an unknown way", [](State& s) { s.openedBy = 3; }, false},
        {"a last accepted value no line holds", [](State& s) { s.lastAccepted = 1000; }, false},
        {"a previous sample no line holds", [](State& s) { s.previousTemperature = -1000; }, false},
        {"a value before the opening no line holds", [](State& s) { s.lastAcceptedBeforeOpening = INT32_MIN; }, false},
        {"fewer than no samples", [](State& s) { s.samples = -1; }, false},
        {"more samples than a log holds",
         [](State& s) {
             s.samples = Most + 1;
             s.sum = 0;
         },
         false},
        {"a sum hotter than its samples", [](State& s) { s.sum = Hottest * s.samples + 1; }, false},
        {"a sum colder than its samples", [](State& s) { s.sum = -Hottest * s.samples - 1; }, false},
        {"a sum that overflows on the next sample", [](State& s) { s.sum = INT64_MAX; }, false},
        {"a held window's sum hotter than its samples", [](State& s) { s.closedSum = Hottest * s.closedSamples + 1; },
         false},
        {"a held window with fewer than no samples", [](State& s) { s.closedSamples = -1; }, false},
        {"an open window with no sample",
         [](State& s) {
             s.samples = 0;
             s.sum = 0;
         },
         false},
        {"a held window with no sample",
         [](State& s) {
             s.closedSamples = 0;
             s.closedSum = 0;
         },
         false},
        {"an average that is no number", [](State& s) { s.closed.average = std::numeric_limits<double>::quiet_NaN(); },
         false},
        {"an infinite average", [](State& s) { s.closed.average = std::numeric_limits<double>::infinity(); }, false},
    };
    const std::string last = logtext::Line(TimeOf(5, onMark[5]), std::to_string(temps[5]));
    for (const Case& testCase : cases) {
        State state = reached;
        testCase.change(state);
        EXPECT_EQ(state.Plausible(), testCase.plausible) << testCase.name;
        TenMinuteAverager restored(7);
        EXPECT_EQ(restored.Restore(state), testCase.plausible) << testCase.name;
        if (testCase.plausible) {
            // Goes on and finishes without overflowing (UndefinedBehaviorSanitizer).
            restored.Add({last.data(), temps[5], onMark[5]});
            restored.Finish();
            for (const WindowAverage& window : restored.TakeWindows()) {
                EXPECT_LE(std::abs(window.average), Hottest) << testCase.name;
            }
        } else {
            EXPECT_EQ(restored.LastAccepted(), 7) << testCase.name;
            EXPECT_FALSE(restored.WindowOpen()) << testCase.name;
        }
    }
}

// The one window of a reading that opens it and then `samples` readings, the
// first `colder` of them a degree below `warmer`.
double OneWindowAverage(int samples, int colder, int warmer)
{
    const std::string line = logtext::Line("12:31:00", std::to_string(warmer));
    TenMinuteAverager averager(0);
    averager.Add({line.data(), warmer, false});
    for (int i = 0; i < samples; ++i) {
        averager.Add({line.data(), i < colder ? warmer - 1 : warmer, false});
    }
    averager.Finish();
    const std::vector<WindowAverage> windows = averager.TakeWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? 0.0 : windows[0].average;
}

TEST(TenMinuteAveragerTest, AveragesAreDividedInExtendedPrecision)
{
    if (sizeof(long double) == sizeof(double)) {
        GTEST_SKIP() << "no extended precision here";
    }
    // Every architecture divides in its own long double, then rounds to a
    // double. -198602 / 2051 comes out one unit lower in the last place when
    // divided in double precision than in x87's 64 bits; in arm64's 113 bits
    // it comes out as in double precision.
    constexpr int X87Digits = 64;
    const double extended = OneWindowAverage(2051, 1706, -96);
    EXPECT_EQ(extended, static_cast<double>(-198602.0L / 2051.0L));
    if (std::numeric_limits<long double>::digits == X87Digits) {
        EXPECT_NE(extended, -198602.0 / 2051.0);
    }
    // The report's digits agree on every architecture all the same: a
    // quotient of a window's few thousand readings is either further than a
    // unit in the last place from a hundredth, or a hundredth itself, whose
    // binary digits repeat every 20 places and never round to a tie, so that
    // every precision gives the double nearest to it (23.05, -5.05, 0.35).
    for (const auto& [samples, colder, warmer, exact] :
         {std::tuple{20, 19, 24, 461.0 / 20.0}, std::tuple{20, 1, -5, -101.0 / 20.0},
          std::tuple{40, 26, 1, 14.0 / 40.0}, std::tuple{2000, 1900, 24, 46100.0 / 2000.0}}) {
        EXPECT_EQ(OneWindowAverage(samples, colder, warmer), exact) << samples << " readings";
    }
}

}  // namespace
