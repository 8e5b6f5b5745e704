#pragma once

#include "TemperatureLog.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <deque>

// Readings on their way into the temperature log. A reading that meets the log
// held by another program (a long report run) or a full disk waits here, in
// order, and is tried again on every tick (and between ticks, by the session)
// without holding the window up; only a failure that outlasts the next
// reading is reported. A log that is missing, refused or not a file means
// logging is off: that is reported at once, and the readings are not kept.
class LogQueue {
public:
    // Longest wait for the lock in one attempt: the next tick tries again.
    static constexpr uint32_t AttemptLockBudgetMs = 20;
    // About twelve hours of readings; the oldest go first beyond that.
    static constexpr std::size_t MaxPending = 4096;

    explicit LogQueue(TemperatureLog& log);

    // Appends line after those still waiting. The result is a failure only
    // when it is to be reported now.
    LogAppendResult Add(const QByteArray& line);
    // Tries the waiting lines again; true when none is left.
    bool Flush();
    // Drops the lines still waiting: the program ends without them.
    void GiveUp();
    // Measuring starts: the log is claimed for program on port (see
    // TemperatureLog::Claim).
    LogAppendResult StartWriting(LogClaim::Program program, int port);
    // Measuring stops: once no reading waits, this program is no longer the
    // log's writer, and another logger may take it.
    void EndWriting();

    std::size_t Pending() const { return pending_.size(); }
    // Lines dropped so far without being written: logging went off, too many
    // waited, or the program gave them up.
    std::size_t GivenUp() const { return givenUp_; }
    // How the latest attempt that failed ended.
    const LogAppendResult& LastFailure() const { return lastFailure_; }
    TemperatureLog& Log() { return log_; }

private:
    TemperatureLog& log_;
    std::deque<QByteArray> pending_;
    LogAppendResult lastFailure_;
    std::size_t givenUp_ = 0;
    bool ending_ = false;
};
