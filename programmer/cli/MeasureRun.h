#pragma once

#include "MeasurementCycle.h"

#include <QString>

#include <cstdint>
#include <iosfwd>

class MessagePrinter;
class ProgrammerSession;
class TerminalView;

// tervalo-cli measure below its event loop: the port opened and the cycle
// started as the window's Start does, then each outcome of the session's
// timers printed, counted and judged. The loop only feeds it, so it runs the
// same on virtual timers.
class MeasureRun {
public:
    struct Settings {
        uint32_t count = 0;  // readings before the run ends; 0: until stopped
        bool json = false;
        // No --log: a missing log means logging is off, not a failed append.
        bool missingLogIsOff = false;
    };
    MeasureRun(ProgrammerSession& session, TerminalView& view, std::ostream& out, MessagePrinter& errors,
               Settings settings);

    // Opens the port and starts the cycle; false (said why) when the port
    // cannot be had or no chip answers.
    bool Start(int port);
    // What a tick or the end of a pause gave; false once the run is over.
    bool Take(const CycleTickResult& result);
    // A stop asked for between two ticks: no bus work follows.
    void Stop();
    // The run cannot go on (an exception met in the loop): said, and failed.
    void Abort(const QString& reason);

    bool Over() const { return over_; }
    uint32_t Readings() const { return readings_; }
    int Status() const;

private:
    void TakeReading(const CycleTickResult& result);
    bool Finish(bool failed);

    ProgrammerSession& session_;
    TerminalView& view_;
    std::ostream& out_;
    MessagePrinter& errors_;
    Settings settings_;
    uint32_t readings_ = 0;
    bool chipMissing_ = false;
    bool failed_ = false;
    bool over_ = false;
};
