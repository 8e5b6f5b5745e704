/*
 * Hands stop signals to the system's handlers: the public constructors end in the private one,
 * which installs them and notes once whether they are in place.
 */
#include "StopSignals.h"

#include "StopHandlers.h"

#include <utility>

StopSignals::StopSignals(QObject* parent) : StopSignals(StopHandlers::SystemStops(), parent) {}

StopSignals::StopSignals(std::initializer_list<int> stopping, QObject* parent)
    : StopSignals(std::vector<int>(stopping), parent)
{
}

// The QObject base is complete before handlers_ is built, so Install gets an owner it can already
// connect to.
StopSignals::StopSignals(std::vector<int> stopping, QObject* parent)
    : QObject(parent), handlers_(StopHandlers::Install(*this, std::move(stopping)))
{
    ready_ = handlers_->Ready();
}

StopSignals::~StopSignals() = default;

std::string StopSignals::Failure() const
{
    if (ready_)
        return {};
    return "cannot take the stop signals: " + handlers_->Reason();
}
