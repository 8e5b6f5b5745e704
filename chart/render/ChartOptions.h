#pragma once

#include <QString>

#include <array>
#include <optional>

// What the user chose to see besides the view: the two series, and up to two
// threshold lines (for seeing when the thermostat would switch).
struct ChartOptions {
    static constexpr size_t Thresholds = 2;

    bool readings = true;
    bool averages = true;
    std::array<std::optional<double>, Thresholds> thresholds{};
    // Shown above the plot, the log's name say.
    QString title;
};
