#pragma once

#include "TemperatureSpan.h"
#include "TimeTicks.h"

#include <QLocale>

#include <vector>

// The ticks of the temperature axis: 1, 2 or 5 times a power of ten apart,
// as close as minSpacing pixels allows, labelled with the locale's decimal
// separator and as many decimals as the step needs.
class ValueTicks {
public:
    static std::vector<AxisTick> Place(TemperatureSpan values, double pixels, double minSpacing, const QLocale& locale);
};
