#pragma once

// A stretch of the temperature axis in degrees: [low, high].
struct TemperatureSpan {
    double low = 0.0;
    double high = 0.0;

    double Length() const { return high - low; }
    bool operator==(const TemperatureSpan&) const = default;
};
