#pragma once

#include "LogRecord.h"
#include "StampReader.h"
#include "WindowAverage.h"
#include "WindowSink.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Cuts the log's records into ten-minute windows and averages each through the
// jump filter, one record at a time, so that a run never holds the log.
//
// The cut follows the order of the records, not the clock. Records are
// "on the mark" when the last digit of their minutes is 0.
// - The first record opens no window; it is only the previous sample of the
//   second.
// - First record off the mark: the second record opens the first window, and
//   counts as leaving the mark when it is off the mark itself. First record on
//   the mark: the first window opens at the next record on the mark, and the
//   records before it belong to no window.
// - An open window closes before a record on the mark that comes after a record
//   off the mark, unless that record is the last one, which always stays in the
//   window before it. The record then opens the next window.
// - A first window that could only open on the last record, or on none, is not
//   opened: there is nothing after its start to scan.
//
// The jump filter: a sample that differs by more than 2 from the previous raw
// sample (which may lie before its window, or in no window) counts as the last
// accepted value instead. The last accepted value carries over from window to
// window and is handed in and out, so that it can carry over from run to run.
//
// Windows are handed to the window sink as they become final, in log order:
// a closed window becomes final once the window after it holds a second record
// (until then the log might end there, and the last record would join it), or at
// Finish. Without a sink they are kept for TakeWindows.
//
// An averager can be copied: finishing a copy (given its own sink first, as
// it reports to the same one) shows the windows still open, while the original
// goes on taking records.
class TenMinuteAverager {
public:
    explicit TenMinuteAverager(int lastAccepted, WindowSink* windows = nullptr);

    // Where final windows go from now on; nullptr keeps them for TakeWindows.
    void SetWindowSink(WindowSink* windows) { sink_ = windows; }

    // The records' lines need to stay valid only during the call.
    void Add(std::span<const LogRecord> records);
    void Add(const LogRecord& record) { Add(std::span<const LogRecord>(&record, 1)); }
    // The same for the records that source.Next(LogRecord&) gives one at a
    // time until it returns false: a reading goes from its line to the window's
    // sum without being stored on the way. Inline, so that the source's code
    // joins the loop.
    template <typename Source>
    void AddEach(Source& source);
    // After the last record: closes the open window and hands over the rest.
    void Finish();

    int LastAccepted() const { return lastAccepted_; }
    // What a run that goes on later from a window's opening record looks at
    // between records: whether a window is open, and its records so far (1
    // right after the record that opened it).
    bool WindowOpen() const { return windowOpen_; }
    int64_t OpenWindowRecords() const { return samples_; }
    // The first window's first sample was a jump and counted the last accepted
    // value handed in: the windows depend on that value.
    bool FirstWindowTookCarried() const { return firstWindowTookCarried_; }

    // Everything the averager carries from one record to the next, so that a
    // later run can go on where this one stopped without the records before.
    struct State {
        int lastAccepted = 0;
        bool seenFirst = false;
        bool firstOnMark = false;
        int previousTemperature = 0;
        bool windowOpen = false;
        bool leftMark = false;
        uint8_t openedBy = 0;
        LogStamp windowStart;
        int64_t sum = 0;
        int64_t samples = 0;
        int lastAcceptedBeforeOpening = 0;
        bool holdingClosed = false;
        WindowAverage closed;
        int64_t closedSum = 0;
        int64_t closedSamples = 0;

        // Each field under its name, in the order kept files hold them: the
        // one list every kept state is written and read by. Stamps are
        // visited whole (a text keeps their characters and reads their
        // instant from them again), the closed window as its parts.
        template <typename Kept, typename Visit>
        static void VisitFields(Kept& state, Visit&& visit)
        {
            visit("last-accepted", state.lastAccepted);
            visit("seen-first", state.seenFirst);
            visit("first-on-mark", state.firstOnMark);
            visit("previous-temperature", state.previousTemperature);
            visit("window-open", state.windowOpen);
            visit("left-mark", state.leftMark);
            visit("opened-by", state.openedBy);
            visit("window-start", state.windowStart);
            visit("sum", state.sum);
            visit("samples", state.samples);
            visit("last-accepted-before-opening", state.lastAcceptedBeforeOpening);
            visit("holding-closed", state.holdingClosed);
            visit("closed-start", state.closed.start);
            visit("closed-average", state.closed.average);
            visit("closed-sum", state.closedSum);
            visit("closed-samples", state.closedSamples);
        }

        // Whether an averager can be in this state, by what no log can lead
        // to: a window opened in an unknown way; a temperature wider than a
        // log line's field; a count of samples below zero or beyond
        // LargestSamples, or a sum beyond what that many temperatures add up
        // to; an open or held window with no sample; an average that is no
        // number. What passes goes on without overflowing or dividing by
        // zero, whatever the log brings next.
        bool Plausible() const;
    };
    // More samples in one window than a log holds in 30,000 years of a
    // reading a second; their sum stays some 2^13 times below int64's limit.
    static constexpr int64_t LargestSamples = int64_t{1} << 40;

    State Saved() const;
    // Goes on from a state Saved() gave; false, and nothing changed, when it is
    // no state an averager can be in (State::Plausible): a kept state is
    // checked here, wherever it was read from.
    bool Restore(const State& state);
    // The final windows kept while there was no sink.
    std::vector<WindowAverage> TakeWindows() { return std::move(windows_); }

private:
    // How the open window was opened. Each record is settled as if more
    // followed it; Finish undoes an opening by the last record.
    enum class Opening {
        AtSecondRecord,  // after a first record off the mark
        FirstWindow,     // at the first record on the mark after a first record on it
        NextWindow,      // at a record on the mark after one off it, closing a window
    };

    static constexpr int64_t LargestStep = 2;  // a larger step from the previous raw sample is a jump

    // |previous - temperature| <= LargestStep, in one comparison.
    static bool IsStep(int previous, int temperature)
    {
        return static_cast<uint64_t>(int64_t{previous} - temperature + LargestStep) <= 2 * LargestStep;
    }

    // Before the first window, or at a record that opens a window.
    void AddAtBoundary(const LogRecord& record);
    void Open(const LogRecord& record, Opening opening);
    void Close();
    void Accumulate(int temperature);
    void HandOverClosed();

    int lastAccepted_;
    bool seenFirst_ = false;
    bool firstOnMark_ = false;
    int previousTemperature_ = 0;
    bool windowOpen_ = false;
    bool leftMark_ = false;
    Opening openedBy_ = Opening::AtSecondRecord;
    LogStamp windowStart_;
    StampReader stamps_;
    int64_t sum_ = 0;
    int64_t samples_ = 0;
    WindowSink* sink_;
    std::vector<WindowAverage> windows_;

    int lastAcceptedBeforeOpening_ = 0;
    bool firstWindowTookCarried_ = false;
    // The window closed last, not yet final: the last record may join it again.
    bool holdingClosed_ = false;
    WindowAverage closed_;
    int64_t closedSum_ = 0;
    int64_t closedSamples_ = 0;
};

template <typename Source>
void TenMinuteAverager::AddEach(Source& source)
{
    LogRecord record;
    while (true) {
        if (windowOpen_) {
            // Most records of the log pass here: the state stays in locals,
            // which the compiler keeps in registers, and goes back once.
            bool leftMark = leftMark_;
            int lastAccepted = lastAccepted_;
            int previous = previousTemperature_;
            int64_t sum = sum_;
            int64_t samples = samples_;
            bool more = false;
            while ((more = source.Next(record))) {
                if (record.tenMinuteMark && leftMark) {
                    break;  // it opens the next window
                }
                leftMark |= !record.tenMinuteMark;
                if (IsStep(previous, record.temperature)) {
                    lastAccepted = record.temperature;
                }
                sum += lastAccepted;
                previous = record.temperature;
                ++samples;
            }
            leftMark_ = leftMark;
            lastAccepted_ = lastAccepted;
            previousTemperature_ = previous;
            sum_ = sum;
            samples_ = samples;
            if (holdingClosed_ && samples_ > 1) {
                HandOverClosed();
            }
            if (!more) {
                return;
            }
        } else if (!source.Next(record)) {
            return;
        }
        AddAtBoundary(record);
    }
}
