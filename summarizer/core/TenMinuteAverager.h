#pragma once

#include "LogRecord.h"
#include "WindowAverage.h"

#include <cstdint>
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

    // The record's line needs to stay valid only during the call. Inline: it
    // runs for every line of the log.
    void Add(const LogRecord& record);
    // After the last record: closes the open window.
    void Finish();

    int LastAccepted() const { return lastAccepted_; }
    std::vector<WindowAverage> TakeWindows() { return std::move(windows_); }

private:
    // How the open window was opened. Each record is settled as if more
    // followed it; Finish undoes an opening by the last record.
    enum class Opening {
        AtSecondRecord, // after a first record off the mark
        FirstWindow,    // at the first record on the mark after a first record on it
        NextWindow,     // at a record on the mark after one off it, closing a window
    };
    static constexpr int64_t kLargestStep = 2; // a larger step from the previous raw sample is a jump

    // Before the first window, or at a record that opens a window.
    [[gnu::noinline]] void AddAtBoundary(const LogRecord& record);
    void Open(const LogRecord& record, Opening opening);
    void Close();
    void Accumulate(int temperature);

    int lastAccepted_;
    bool seenFirst_ = false;
    bool firstOnMark_ = false;
    int previousTemperature_ = 0;
    bool windowOpen_ = false;
    bool leftMark_ = false;
    Opening openedBy_ = Opening::AtSecondRecord;
    LogStamp windowStart_;
    int64_t sum_ = 0;
    int64_t samples_ = 0;
    std::vector<WindowAverage> windows_;

    int lastAcceptedBeforeOpening_ = 0;
    int64_t closedSum_ = 0; // of the window closed last, to reopen it
    int64_t closedSamples_ = 0;
};

inline void TenMinuteAverager::Add(const LogRecord& record)
{
    if (windowOpen_ && !(record.tenMinuteMark && leftMark_)) [[likely]] {
        leftMark_ |= !record.tenMinuteMark;
        Accumulate(record.temperature);
        return;
    }
    AddAtBoundary(record);
}

inline void TenMinuteAverager::Accumulate(int temperature)
{
    // |previous - temperature| <= kLargestStep, in one comparison.
    if (static_cast<uint64_t>(int64_t{previousTemperature_} - temperature + kLargestStep) <= 2 * kLargestStep) {
        lastAccepted_ = temperature;
    }
    sum_ += lastAccepted_;
    ++samples_;
    previousTemperature_ = temperature;
}
