#include "Viewport.h"

#include <algorithm>

void Viewport::SetData(std::optional<TimeSpan> data)
{
    const std::optional<TimeSpan> before = data_;
    // A view of the whole log, not one of a longer span that holds it (the
    // last week of a day's log), grows with it.
    const bool whole =
        !before || (ShowsWhole() && time_.Length() <= std::max(before->Length(), ShortestSpan) + EndTolerance);
    const bool end = before && ShowsEnd();
    data_ = data;
    if (!data_) {
        return;
    }
    if (whole) {
        ShowWhole();
    } else if (end) {
        Place(time_.begin + (data_->end - before->end), time_.Length());
    } else {
        Place(time_.begin, time_.Length());
    }
}

void Viewport::ShowWhole()
{
    temperatures_.reset();
    if (!data_) {
        return;
    }
    const double length = std::max(data_->Length(), ShortestSpan);
    Place(data_->begin - (length - data_->Length()) / 2, length);
}

void Viewport::ShowLast(double seconds)
{
    temperatures_.reset();
    if (!data_) {
        return;
    }
    Place(data_->end - seconds, seconds);
}

void Viewport::ZoomAt(double factor, double anchor)
{
    // Zooming out stops at the whole log, or at a longer span already shown.
    const double longest = std::max(data_ ? data_->Length() : 0.0, time_.Length());
    const double length = std::clamp(time_.Length() * factor, ShortestSpan, std::max(longest, ShortestSpan));
    const double at = time_.begin + anchor * time_.Length();
    Place(at - anchor * length, length);
}

void Viewport::Pan(double seconds)
{
    Place(time_.begin + seconds, time_.Length());
}

void Viewport::PanTemperatures(double degrees)
{
    if (temperatures_) {
        temperatures_ = TemperatureSpan{temperatures_->low + degrees, temperatures_->high + degrees};
    }
}

void Viewport::ZoomTo(TimeSpan time, std::optional<TemperatureSpan> temperatures)
{
    const double length = std::clamp(time.Length(), ShortestSpan, LongestSpan());
    Place((time.begin + time.end) / 2 - length / 2, length);
    if (temperatures) {
        const double middle = (temperatures->low + temperatures->high) / 2;
        const double half = std::max(temperatures->Length(), NarrowestTemperatures) / 2;
        temperatures_ = TemperatureSpan{middle - half, middle + half};
    }
}

bool Viewport::ShowsEnd() const
{
    return data_ && time_.end >= data_->end - EndTolerance;
}

bool Viewport::ShowsWhole() const
{
    return data_ && time_.begin <= data_->begin && ShowsEnd();
}

double Viewport::LongestSpan() const
{
    // A week may be asked for on a shorter log.
    return std::max(data_ ? data_->Length() : 0.0, Week);
}

void Viewport::Place(double begin, double length)
{
    length = std::clamp(length, ShortestSpan, LongestSpan());
    if (data_) {
        // Within the log when shorter than it, around it when longer.
        const double lowest = std::min(data_->begin, data_->end - length);
        const double highest = std::max(data_->begin, data_->end - length);
        begin = std::clamp(begin, lowest, highest);
    }
    time_ = {begin, begin + length};
}
