#include "TemperatureLog.h"

#include "Clock.h"

#include <optional>
#include <string_view>
#include <utility>

TemperatureLog::TemperatureLog(Clock& clock, std::string path, WhenMissing whenMissing)
    : clock_(clock), appender_(path.empty() ? std::string(LogLayout::FileName) : std::move(path), whenMissing)
{
}

std::string TemperatureLog::PathIn(const std::string& directory)
{
    return directory.empty() ? std::string(LogLayout::FileName) : directory + "/" + std::string(LogLayout::FileName);
}

LogAppendResult TemperatureLog::Claim(LogClaim::Program program, int port)
{
    // A claim names its writer: on another port, it is taken anew.
    if (writer_ && (writer_->program != program || writer_->port != port))
        claim_.Release();
    writer_ = Writer{program, port};
    return KeepClaim();
}

void TemperatureLog::Unclaim()
{
    writer_.reset();
    claim_.Release();
}

LogAppendResult TemperatureLog::KeepClaim()
{
    if (!writer_ || claim_.Covers(Path()))
        return {};
    const LogClaim::Outcome outcome = claim_.Take(Path(), writer_->program, writer_->port);
    if (outcome.status != LogClaim::Status::HeldElsewhere)
        return {};  // claimed, or no log yet: the append says what it finds
    return {LogAppendResult::Status::ClaimedElsewhere,
            QString::fromStdString(LogClaim::HeldElsewhereMessage(AbsolutePath(), outcome.holder))};
}

LogAppendResult TemperatureLog::Append(const QByteArray& line, uint32_t lockBudgetMs)
{
    if (LogAppendResult refused = KeepClaim(); !refused.Written())
        return refused;
    // The budget runs from the first time the lock is found held.
    std::optional<uint32_t> start;
    const LogAppender::Outcome outcome =
        appender_.Append(std::string_view(line.constData(), static_cast<size_t>(line.size())), [&] {
            if (!start) {
                start = clock_.TickCount();
            }
            if (clock_.TickCount() - *start >= lockBudgetMs) {
                return false;
            }
            clock_.Sleep(LockRetryIntervalMs);
            return true;
        });
    return {outcome.status, QString::fromStdString(LogAppender::ErrorText(outcome))};
}
