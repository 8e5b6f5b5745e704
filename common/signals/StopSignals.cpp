#include "StopSignals.h"

StopSignals::StopSignals(QObject* parent) : StopSignals(SystemStops(), parent) {}

StopSignals::StopSignals(std::initializer_list<int> stopping, QObject* parent)
    : StopSignals(std::vector<int>(stopping), parent)
{
}

std::string StopSignals::Failure() const
{
    if (ready_)
        return {};
    return "cannot take the stop signals: " + Reason();
}
