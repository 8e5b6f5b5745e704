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
const QString LinkFolderTemplate = QStringLiteral("tervalo-cli-XXXXXX");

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
    if (!file) {
        target.path_ = QString::fromUtf8(TemperatureLog::FileName);
        target.missingIsOff_ = true;
        if (std::optional<QString> error = CheckWritable(target.path_, false, target.present_))
            return *error;
        return target;
    }

    target.path_ = *file;
    if (std::optional<QString> error = CheckWritable(target.path_, true, target.present_))
        return *error;
    const QFileInfo info(*file);
    const QString absolute = info.absoluteFilePath();
    if (info.fileName() == QString::fromUtf8(TemperatureLog::FileName)) {
        target.directory_ = QFile::encodeName(info.absolutePath()).toStdString();
        return target;
    }

    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + LinkFolderTemplate);
    if (!folder->isValid())
        return QStringLiteral("cannot make a folder for the log's link: %1").arg(folder->errorString());
    const QByteArray link = QFile::encodeName(folder->filePath(QString::fromUtf8(TemperatureLog::FileName)));
    if (::symlink(QFile::encodeName(absolute).constData(), link.constData()) != 0)
        return QStringLiteral("cannot link to the log \"%1\": %2").arg(*file, SystemText(errno));
    target.directory_ = QFile::encodeName(folder->path()).toStdString();
    target.linkFolder_ = std::move(folder);
    return target;
}
