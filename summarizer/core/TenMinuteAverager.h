#pragma once

#include "LogRecord.h"
#include "WindowAverage.h"

#include <cstdint>
#include <cstdlib>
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
class TenMinuteAverager {
public:
    explicit TenMinuteAverager(int lastAccepted);

    // Inline: it runs for every line of the log.
    void Add(const LogRecord& record);
    // After the last record: closes the open window.
    void Finish();

    int LastAccepted() const { return lastAccepted_; }
    std::vector<WindowAverage> TakeWindows() { return std::move(windows_); }

private:
    // What the newest record did that it may not do as the last record. Each
    // record is settled as if more followed; Finish undoes this for the last.
    enum class Opening {
        None,
        FirstWindow,   // opened the first window after a first record on the mark
        NextWindow,    // closed a window and opened the next
    };

    static constexpr int64_t kLargestStep = 2; // a larger step from the previous raw sample is a jump

    // Before the first window, or at a record that opens a window.
    [[gnu::noinline]] void AddAtBoundary(const LogRecord& record);
    void Open(const LogRecord& record);
    void Close();
    void Accumulate(int temperature);

    int lastAccepted_;
    bool seenFirst_ = false;
    bool firstOnMark_ = false;
    int previousTemperature_ = 0;
    bool windowOpen_ = false;
    bool leftMark_ = false;
    LogStamp windowStart_;
    int64_t sum_ = 0;
    int64_t samples_ = 0;
    std::vector<WindowAverage> windows_;

    Opening newestOpening_ = Opening::None;
    int lastAcceptedBeforeNewest_ = 0;
    int64_t closedSum_ = 0;       // of the window closed last, to reopen it
    int64_t closedSamples_ = 0;
};

inline void TenMinuteAverager::Add(const LogRecord& record)
{
    if (windowOpen_ && !(record.tenMinuteMark && leftMark_)) [[likely]] {
        newestOpening_ = Opening::None;
        leftMark_ |= !record.tenMinuteMark;
        Accumulate(record.temperature);
        return;
    }
    AddAtBoundary(record);
}

inline void TenMinuteAverager::Accumulate(int temperature)
{
    if (std::llabs(int64_t{previousTemperature_} - temperature) <= kLargestStep) {
        lastAccepted_ = temperature;
    }
    sum_ += lastAccepted_;
    ++samples_;
    previousTemperature_ = temperature;
}
