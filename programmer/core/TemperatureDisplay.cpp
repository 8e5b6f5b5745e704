#include "TemperatureDisplay.h"

#include <cstdlib>

TemperatureDisplay TemperatureDisplay::FromReading(uint8_t raw)
{
    int t = static_cast<int8_t>(raw);
    TemperatureDisplay display;
    display.sign = t < 0 ? QStringLiteral("-") : QString();
    if (t > MaxShown)
        t = MaxShown;
    const int a = std::abs(t);
    display.tens = QString::number(a / 10);
    display.units = QString::number(a % 10);
    return display;
}

TemperatureDisplay TemperatureDisplay::Blank()
{
    return {QString(), QStringLiteral("-"), QStringLiteral("-")};
}

QString TemperatureDisplay::Joined() const
{
    return sign + tens + units;
}
