#include "LogWritable.h"

#include "LogAppender.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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
    const int fd = ::open(name.constData(), flags, static_cast<mode_t>(LogAppender::NewLogMode));
    if (fd < 0) {
        const int error = errno;
        present = false;
        if (!create && error == ENOENT)
            return std::nullopt;
        // A FIFO with no reader, or a folder.
        if (error == ENXIO || error == EISDIR)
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

namespace LogWritable {

std::optional<QString> Check(const QString& path, bool create, bool& present)
{
    return CheckWritable(path, create, present);
}

}  // namespace LogWritable
