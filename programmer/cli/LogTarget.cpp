#include "LogTarget.h"

#include "LogWritable.h"

std::variant<LogTarget, QString> LogTarget::Prepare(const std::optional<QString>& file)
{
    LogTarget target;
    target.path_ = file ? *file : QString::fromUtf8(TemperatureLog::FileName);
    target.create_ = file.has_value();
    if (std::optional<QString> error = LogWritable::Check(target.path_, target.create_, target.present_))
        return *error;
    return target;
}

std::string LogTarget::LogPath() const
{
    // UTF-8, as the log library takes every name on every system.
    return path_.toStdString();
}

std::optional<QString> LogTarget::Recreate() const
{
    if (!create_)
        return QStringLiteral("the log is not made by this program");
    bool present = false;
    return LogWritable::Check(path_, true, present);
}
