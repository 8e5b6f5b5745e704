#include "LogTarget.h"

#include "TemperatureLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A new log is readable by all, as the files of the window's users are.
constexpr mode_t NewLogMode = 0644;
const QString PrivateFolderTemplate = QStringLiteral("tervalo-cli-XXXXXX");
// Never made: the session's writer finds no log there.
const QString NoLogFolder = QStringLiteral("no-log");

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the log as an append would (creating it when asked), to find out
// before the first reading whether it can be written at all. O_NONBLOCK keeps
// a FIFO in its place from hanging the run.
std::optional<QString> CheckWritable(const QString& path, bool create, bool& present)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = ::open(name.constData(), flags, NewLogMode);
    if (fd < 0) {
        const int error = errno;
        present = false;
        if (!create && error == ENOENT)
            return std::nullopt;
        // A FIFO with no reader.
        if (error == ENXIO)
            return QStringLiteral("the log \"%1\" is not a regular file").arg(path);
        return QStringLiteral("cannot write the log \"%1\": %2").arg(path, SystemText(error));
    }
    present = true;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return QStringLiteral("the log \"%1\" is not a regular file").arg(path);
    return std::nullopt;
}

}  // namespace

LogTarget::LogTarget(LogTarget&&) noexcept = default;
LogTarget& LogTarget::operator=(LogTarget&&) noexcept = default;
LogTarget::~LogTarget() = default;

std::variant<LogTarget, QString> LogTarget::Prepare(const std::optional<QString>& file)
{
    LogTarget target;
    target.privateFolder_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + PrivateFolderTemplate);
    if (!target.privateFolder_->isValid())
        return QStringLiteral("cannot make a private folder: %1").arg(target.privateFolder_->errorString());

    const QString logName = QString::fromUtf8(TemperatureLog::FileName);
    if (!file) {
        target.path_ = logName;
        if (std::optional<QString> error = CheckWritable(target.path_, false, target.present_))
            return *error;
        return target;
    }

    target.path_ = *file;
    target.create_ = true;
    if (std::optional<QString> error = CheckWritable(target.path_, true, target.present_))
        return *error;
    const QFileInfo info(*file);
    if (info.fileName() == logName) {
        target.directory_ = QFile::encodeName(info.absolutePath()).toStdString();
        return target;
    }
    const QByteArray link = QFile::encodeName(target.privateFolder_->filePath(logName));
    if (::symlink(QFile::encodeName(info.absoluteFilePath()).constData(), link.constData()) != 0)
        return QStringLiteral("cannot link to the log \"%1\": %2").arg(*file, SystemText(errno));
    target.directory_ = QFile::encodeName(target.privateFolder_->path()).toStdString();
    return target;
}

std::string LogTarget::SessionDirectory() const
{
    return QFile::encodeName(privateFolder_->filePath(NoLogFolder)).toStdString();
}

std::optional<QString> LogTarget::Recreate() const
{
    if (!create_)
        return QStringLiteral("the log is not made by this program");
    bool present = false;
    return CheckWritable(path_, true, present);
}
