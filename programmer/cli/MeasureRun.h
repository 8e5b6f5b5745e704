#pragma once

#include "MeasurementCycle.h"
#include "ProgrammerSession.h"
#include "ReadingFormatter.h"

#include <QString>

#include <cstdint>
#include <iosfwd>

class LogTarget;
class MessagePrinter;
class TerminalView;

// tervalo-cli measure below its event loop: the port opened and the cycle
// started as the window's Start does, then each outcome of the session's
// timers printed, logged, counted and judged. The loop only feeds it, so it
// runs the same on virtual timers.
//
// The session appends the readings to the log it was given: a reading that
// meets the log held by a reader waits and goes in before the next, as in the
// window, and those still waiting when the run ends are written before it
// exits.
class MeasureRun {
public:
    struct Settings {
        uint32_t count = 0;  // readings before the run ends; 0: until stopped
        bool json = false;
    };
    // How long the service manager gives a stop: TimeoutStopSec= of
    // tervalo-log@.service, after which the run is killed and whatever still
    // waits for the log is lost.
    static constexpr uint32_t ServiceStopTimeoutMs = 30000;
    // How long the last readings may wait for the log to be free (a report
    // run, another program's append, a full disk clearing), and how often
    // they are tried meanwhile (the session's retry). Two thirds of the
    // service's stop time: the rest covers closing the port and a loaded
    // machine's slow scheduling, so the run ends itself before it is killed.
    static constexpr uint32_t FinalWriteBudgetMs = 20000;
    static_assert(FinalWriteBudgetMs <= ServiceStopTimeoutMs / 3 * 2);
    static constexpr uint32_t FinalWriteRetryMs = ProgrammerSession::LogFlushRetryMs;

    MeasureRun(ProgrammerSession& session, TerminalView& view, std::ostream& out, MessagePrinter& errors,
               Settings settings, const LogTarget& log);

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
    // What became of a reading in the log, as --json names it.
    enum class Logged { Written, Waiting, Off, Failed };

    static const char* NameOf(Logged logged);
    void TakeReading(const CycleTickResult& result);
    Logged Appended(const CycleTickResult& result, QString& error);
    bool Finish(bool failed);
    // Writes the readings still waiting, or says how many are lost.
    void WriteWaiting();

    ProgrammerSession& session_;
    TerminalView& view_;
    std::ostream& out_;
    MessagePrinter& errors_;
    Settings settings_;
    const LogTarget& log_;
    ReadingFormatter formatter_;
    uint32_t readings_ = 0;
    bool chipMissing_ = false;
    bool failed_ = false;
    bool over_ = false;
};
