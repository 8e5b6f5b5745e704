#include "TenMinuteAverager.h"

#include <cmath>
#include <cstring>

TenMinuteAverager::TenMinuteAverager(int lastAccepted, WindowSink* windows)
    : lastAccepted_(lastAccepted), sink_(windows)
{
}

void TenMinuteAverager::Add(std::span<const LogRecord> records)
{
    struct Stored {
        const LogRecord* next;
        const LogRecord* end;
        bool Next(LogRecord& record)
        {
            if (next == end) {
                return false;
            }
            record = *next++;
            return true;
        }
    } stored{records.data(), records.data() + records.size()};
    AddEach(stored);
}

void TenMinuteAverager::AddAtBoundary(const LogRecord& record)
{
    if (!seenFirst_) {
        seenFirst_ = true;
        firstOnMark_ = record.tenMinuteMark;
        previousTemperature_ = record.temperature;
        return;
    }
    if (!windowOpen_) {
        if (firstOnMark_ && !record.tenMinuteMark) {
            previousTemperature_ = record.temperature;
            return;
        }
        lastAcceptedBeforeOpening_ = lastAccepted_;
        firstWindowTookCarried_ = !IsStep(previousTemperature_, record.temperature);
        Open(record, firstOnMark_ ? Opening::FirstWindow : Opening::AtSecondRecord);
    } else {
        // On the mark after a record off it.
        Close();
        Open(record, Opening::NextWindow);
    }
    Accumulate(record.temperature);
}

void TenMinuteAverager::Finish()
{
    if (!windowOpen_) {
        return;
    }
    // A window whose only sample is the last record was opened by that record.
    const bool openedByLast = samples_ == 1;
    if (openedByLast && openedBy_ == Opening::FirstWindow) {
        // Nothing after its start to scan: no window.
        windowOpen_ = false;
        lastAccepted_ = lastAcceptedBeforeOpening_;
        firstWindowTookCarried_ = false;
        return;
    }
    if (openedByLast && openedBy_ == Opening::NextWindow) {
        // The last record stays in the window before it.
        windowStart_ = closed_.start;
        holdingClosed_ = false;
        sum_ += closedSum_;
        samples_ += closedSamples_;
    }
    Close();
    HandOverClosed();
    windowOpen_ = false;
}

void TenMinuteAverager::Open(const LogRecord& record, Opening opening)
{
    windowOpen_ = true;
    openedBy_ = opening;
    std::memcpy(windowStart_.date.data(), record.line, windowStart_.date.size());
    std::memcpy(windowStart_.time.data(), record.line + LogLayout::TimeColumn, windowStart_.time.size());
    // Once a window: the readers that draw windows need no second reading.
    windowStart_.local = stamps_.Read(record.line);
    leftMark_ = !record.tenMinuteMark;
    sum_ = 0;
    samples_ = 0;
}

void TenMinuteAverager::Accumulate(int temperature)
{
    if (IsStep(previousTemperature_, temperature)) {
        lastAccepted_ = temperature;
    }
    sum_ += lastAccepted_;
    ++samples_;
    previousTemperature_ = temperature;
}

void TenMinuteAverager::Close()
{
    // Divided in extended precision, then stored as a double.
    const long double average = static_cast<long double>(sum_) / static_cast<long double>(samples_);
    if (holdingClosed_) {
        HandOverClosed();
    }
    closed_ = {windowStart_, static_cast<double>(average)};
    holdingClosed_ = true;
    closedSum_ = sum_;
    closedSamples_ = samples_;
}

void TenMinuteAverager::HandOverClosed()
{
    holdingClosed_ = false;
    if (sink_ != nullptr) {
        sink_->WindowClosed(closed_);
    } else {
        windows_.push_back(closed_);
    }
}

TenMinuteAverager::State TenMinuteAverager::Saved() const
{
    return {lastAccepted_,
            seenFirst_,
            firstOnMark_,
            previousTemperature_,
            windowOpen_,
            leftMark_,
            static_cast<uint8_t>(openedBy_),
            windowStart_,
            sum_,
            samples_,
            lastAcceptedBeforeOpening_,
            holdingClosed_,
            closed_,
            closedSum_,
            closedSamples_};
}

namespace {

bool IsSum(int64_t sum, int64_t samples)
{
    return samples >= 0 && samples <= TenMinuteAverager::LargestSamples
           && sum >= -LogLayout::LargestTemperature * samples && sum <= LogLayout::LargestTemperature * samples;
}

}  // namespace

bool TenMinuteAverager::State::Plausible() const
{
    using LogLayout::IsTemperature;
    return openedBy <= static_cast<uint8_t>(Opening::NextWindow) && IsTemperature(lastAccepted)
           && IsTemperature(previousTemperature) && IsTemperature(lastAcceptedBeforeOpening) && IsSum(sum, samples)
           && IsSum(closedSum, closedSamples) && (!windowOpen || samples > 0) && (!holdingClosed || closedSamples > 0)
           && std::isfinite(closed.average);
}

bool TenMinuteAverager::Restore(const State& state)
{
    if (!state.Plausible()) {
        return false;
    }
    lastAccepted_ = state.lastAccepted;
    seenFirst_ = state.seenFirst;
    firstOnMark_ = state.firstOnMark;
    previousTemperature_ = state.previousTemperature;
    windowOpen_ = state.windowOpen;
    leftMark_ = state.leftMark;
    openedBy_ = static_cast<Opening>(state.openedBy);
    windowStart_ = state.windowStart;
    sum_ = state.sum;
    samples_ = state.samples;
    lastAcceptedBeforeOpening_ = state.lastAcceptedBeforeOpening;
    holdingClosed_ = state.holdingClosed;
    closed_ = state.closed;
    closedSum_ = state.closedSum;
    closedSamples_ = state.closedSamples;
    return true;
}
