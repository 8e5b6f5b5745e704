#include "LogQueue.h"

LogQueue::LogQueue(TemperatureLog& log) : log_(log) {}

bool LogQueue::Flush()
{
    while (!pending_.empty()) {
        const LogAppendResult result = log_.Append(pending_.front(), AttemptLockBudgetMs);
        if (!result.Written()) {
            lastFailure_ = result;
            if (TemperatureLog::LoggingOff(result.status))
                GiveUp();
            return false;
        }
        pending_.pop_front();
    }
    if (ending_)
        log_.Unclaim();
    return true;
}

LogAppendResult LogQueue::StartWriting(LogClaim::Program program, int port)
{
    ending_ = false;
    return log_.Claim(program, port);
}

void LogQueue::EndWriting()
{
    ending_ = true;
    if (pending_.empty())
        log_.Unclaim();
}

LogAppendResult LogQueue::Add(const QByteArray& line)
{
    // Lines still waiting from an earlier reading go first; if they cannot,
    // their failure has now lasted past a reading and is told.
    const bool earlierStuck = !Flush();
    const LogAppendResult earlierFailure = lastFailure_;

    if (pending_.size() >= MaxPending) {
        pending_.pop_front();
        ++givenUp_;
    }
    pending_.push_back(line);
    if (Flush())
        return {};
    if (TemperatureLog::LoggingOff(lastFailure_.status))
        return lastFailure_;
    return earlierStuck ? earlierFailure : LogAppendResult{};
}

void LogQueue::GiveUp()
{
    givenUp_ += pending_.size();
    pending_.clear();
    if (ending_)
        log_.Unclaim();
}
