#include "LogFollower.h"

#include "LogFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <exception>

namespace {

struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
};

std::optional<Identity> IdentityOf(const std::string& name)
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                    static_cast<uint64_t>(status.st_size)};
}

// Appends what the report routine's reader hands over; the offset moves by
// what was taken, even when the read fails part-way.
std::optional<QString> ReadInto(ChartLog& log, const std::string& name, uint64_t& offset)
{
    uint64_t taken = 0;
    const auto read = ReadLogFileFrom(name, offset, [&log, &taken](std::string_view piece) {
        log.Append(piece);
        taken += piece.size();
        return true;
    });
    offset += taken;
    if (const auto* error = std::get_if<SummaryError>(&read)) {
        return QString::fromStdString(ShownErrorText(error->text));
    }
    return std::nullopt;
}

}  // namespace

LogFollower::LogFollower(QString fileName, LocalClock clock, QObject* parent)
    : QObject(parent),
      fileName_(std::move(fileName)),
      localName_(QFile::encodeName(fileName_).toStdString()),
      clock_(std::move(clock))
{
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &LogFollower::ReadNew);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollower::ReadNew);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LogFollower::ReadNew);
}

LoadedLog LogFollower::Load(const QString& fileName, const LocalClock& clock)
{
    const std::string name = QFile::encodeName(fileName).toStdString();
    LoadedLog loaded;
    loaded.log = std::make_unique<ChartLog>(clock);
    if (const std::optional<Identity> identity = IdentityOf(name)) {
        loaded.log->ReserveForBytes(identity->size);
        loaded.device = identity->device;
        loaded.inode = identity->inode;
    }
    loaded.error = ReadInto(*loaded.log, name, loaded.offset);
    loaded.log->Commit();
    return loaded;
}

void LogFollower::Adopt(LoadedLog loaded)
{
    log_ = std::move(loaded.log);
    offset_ = loaded.offset;
    device_ = loaded.device;
    inode_ = loaded.inode;
    SetError(loaded.error);
    Watch();
    poll_.start();
}

void LogFollower::ReadNew()
{
    // Called from the event loop, which no exception may cross: running out
    // of memory for a log is told like any failure to read it.
    try {
        ReadNewLines();
    } catch (const std::exception& exception) {
        SetError(QString::fromLocal8Bit(exception.what()));
    }
}

void LogFollower::ReadNewLines()
{
    Watch();
    const std::optional<Identity> identity = IdentityOf(localName_);
    if (!log_ || !identity || identity->device != device_ || identity->inode != inode_ || identity->size < offset_) {
        if (identity || !log_ || log_->Lines() > 0) {
            Reload();
        }
        return;
    }
    if (identity->size == offset_ && !error_) {
        return;
    }
    const uint64_t before = offset_;
    SetError(ReadInto(*log_, localName_, offset_));
    if (offset_ != before) {
        log_->Commit();
        emit Grew();
    }
}

void LogFollower::Reload()
{
    LoadedLog loaded = Load(fileName_, clock_);
    log_ = std::move(loaded.log);
    offset_ = loaded.offset;
    device_ = loaded.device;
    inode_ = loaded.inode;
    SetError(loaded.error);
    emit Reloaded();
}

void LogFollower::Watch()
{
    // A log replaced by another file drops out of the watch: it is asked for
    // again each time, and its folder tells when it comes back.
    if (!watcher_.files().contains(fileName_) && QFileInfo::exists(fileName_)) {
        watcher_.addPath(fileName_);
    }
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
}

void LogFollower::SetError(std::optional<QString> error)
{
    if (error != error_) {
        error_ = std::move(error);
        emit ErrorChanged();
    }
}
