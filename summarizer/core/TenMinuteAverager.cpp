/*
 * Groups log records into windows and averages each one. The first record is only kept as the
 * previous sample and enters no window. AddAtBoundary opens and closes windows, while Finish,
 * called after the last record, settles what becomes of a window which that record opened alone.
 * newestOpening_ links the two, and the closed sum and count let Finish undo a Close.
 */
#include "TenMinuteAverager.h"

#include <cstring>

namespace {

constexpr size_t kTimeColumn = 11;

} // namespace

TenMinuteAverager::TenMinuteAverager(int lastAccepted)
    : lastAccepted_(lastAccepted)
{
}

void TenMinuteAverager::AddAtBoundary(const LogRecord& record)
{
    if (!seenFirst_) {
        seenFirst_ = true;
        firstOnMark_ = record.tenMinuteMark;
        previousTemperature_ = record.temperature;
        return;
    }
    newestOpening_ = Opening::None;
    if (!windowOpen_) {
        // A log that starts on a mark waits here for a record on a mark; one that starts off it
        // opens its window at once.
        if (firstOnMark_) {
            if (!record.tenMinuteMark) {
                previousTemperature_ = record.temperature;
                return;
            }
            newestOpening_ = Opening::FirstWindow;
            lastAcceptedBeforeNewest_ = lastAccepted_;
        }
        Open(record);
    } else {
        // On the mark after a record off it.
        newestOpening_ = Opening::NextWindow;
        Close();
        Open(record);
    }
    Accumulate(record.temperature);
}

void TenMinuteAverager::Finish()
{
    switch (newestOpening_) {
    case Opening::None:
        break;
    case Opening::FirstWindow:
        // Its only record is the last one: nothing after the start to scan.
        windowOpen_ = false;
        // The dropped record may have changed the accepted value, so the one from before it
        // returns.
        lastAccepted_ = lastAcceptedBeforeNewest_;
        break;
    case Opening::NextWindow:
        // The last record stays in the window before it.
        windowStart_ = windows_.back().start;
        // The window closed last is taken back and closed again with the last record in it: 570
        // over 57 samples plus 20 over 1 becomes 590 over 58.
        windows_.pop_back();
        sum_ += closedSum_;
        samples_ += closedSamples_;
        break;
    }
    newestOpening_ = Opening::None;
    if (windowOpen_) {
        Close();
        windowOpen_ = false;
    }
}

void TenMinuteAverager::Open(const LogRecord& record)
{
    windowOpen_ = true;
    std::memcpy(windowStart_.date.data(), record.line, windowStart_.date.size());
    std::memcpy(windowStart_.time.data(), record.line + kTimeColumn, windowStart_.time.size());
    leftMark_ = !record.tenMinuteMark;
    sum_ = 0;
    samples_ = 0;
}

void TenMinuteAverager::Close()
{
    // Divided in extended precision, then stored as a double.
    const long double average = static_cast<long double>(sum_) / static_cast<long double>(samples_);
    windows_.push_back({windowStart_, static_cast<double>(average)});
    // Kept for Finish, as the stored average alone does not give back the sum and count.
    closedSum_ = sum_;
    closedSamples_ = samples_;
}
