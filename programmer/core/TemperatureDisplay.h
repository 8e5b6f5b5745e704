#pragma once

#include <QString>

#include <cstdint>

// The three texts of the large digits: sign, tens and units.
struct TemperatureDisplay {
    QString sign;   // TEd0: "-" or empty
    QString tens;   // TEd1
    QString units;  // TEd2

    // Highest reading shown; there is no lower limit.
    static constexpr int MaxShown = 99;

    // A reading from the chip's signed byte: the tens are always shown
    // (5 shows as 0 and 5), readings above 99 show as 99.
    static TemperatureDisplay FromReading(uint8_t raw);
    // No reading: empty sign and a dash in each digit.
    static TemperatureDisplay Blank();

    // The texts joined, as the log line ends: "25", "-10", "05".
    QString Joined() const;

    friend bool operator==(const TemperatureDisplay&, const TemperatureDisplay&) = default;
};
