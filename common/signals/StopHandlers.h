#pragma once

#include <memory>
#include <string>
#include <vector>

class StopSignals;

// The system's side of StopSignals, one file per system
// (StopHandlersPosix.cpp with a pipe, StopHandlersWindows.cpp with the
// console's control handler): handlers for the stop signals that emit
// StopSignals::Received on the event loop, and the handlers before back
// when they go.
class StopHandlers {
public:
    virtual ~StopHandlers() = default;
    StopHandlers(const StopHandlers&) = delete;
    StopHandlers& operator=(const StopHandlers&) = delete;

    // Sets up handlers for stopping, for owner's loop; never null, Ready()
    // says whether they are in place.
    static std::unique_ptr<StopHandlers> Install(StopSignals& owner, std::vector<int> stopping);
    // The signals that stop a program that names none.
    static std::vector<int> SystemStops();

    virtual bool Ready() const = 0;
    // The system's words for why not, as "Too many open files".
    virtual std::string Reason() const = 0;

protected:
    StopHandlers() = default;
};
