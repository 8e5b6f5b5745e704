#include "ValueTicks.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array Mantissas = {1.0, 2.0, 5.0};
constexpr size_t MostTicks = 200;

}  // namespace

std::vector<AxisTick> ValueTicks::Place(TemperatureSpan values, double pixels, double minSpacing, const QLocale& locale)
{
    std::vector<AxisTick> ticks;
    if (!(values.Length() > 0.0) || !(pixels > 0.0)) {
        return ticks;
    }
    const double smallest = values.Length() * minSpacing / pixels;
    double power = std::pow(10.0, std::floor(std::log10(smallest)));
    double step = 0.0;
    int decimals = 0;
    while (step == 0.0) {
        for (const double mantissa : Mantissas) {
            if (mantissa * power >= smallest * (1 - 1e-9)) {
                step = mantissa * power;
                break;
            }
        }
        if (step == 0.0) {
            power *= 10;
        }
    }
    decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    for (double index = std::ceil(values.low / step); ticks.size() < MostTicks; ++index) {
        const double at = index * step;
        if (at > values.high + step * 1e-9) {
            break;
        }
        // -0 would show its sign.
        const double shown = std::abs(at) < step / 2 ? 0.0 : at;
        ticks.push_back({at, locale.toString(shown, 'f', decimals)});
    }
    return ticks;
}
