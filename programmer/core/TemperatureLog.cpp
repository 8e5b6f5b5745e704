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

LogAppendResult TemperatureLog::Append(const QByteArray& line, uint32_t lockBudgetMs)
{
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
