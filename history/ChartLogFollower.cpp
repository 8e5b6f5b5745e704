/*
 * Loads a log whole and then keeps it in step with its file. Load builds a log and a tail
 * together, Adopt installs both and starts the watch, and each change the watch reports runs
 * ReadNew, which appends what was added or builds a new log if the tail had to start over. The log
 * and the tail's offset must always belong to the same reading, so they are handed over as a pair.
 */
#include "ChartLogFollower.h"

#include <QFile>

#include <exception>

namespace {

std::string LocalName(const QString& fileName)
{
    return fileName.toUtf8().toStdString();
}

std::optional<QString> ShownError(const std::optional<SummaryError>& error)
{
    if (!error) {
        return std::nullopt;
    }
    return QString::fromStdString(ShownErrorText(error->text));
}

}  // namespace

ChartLogFollower::ChartLogFollower(QString fileName, LocalClock clock, QObject* parent)
    : QObject(parent),
      fileName_(std::move(fileName)),
      clock_(std::move(clock)),
      tail_(LocalName(fileName_)),
      watch_(fileName_)
{
    connect(&watch_, &LogWatch::Changed, this, &ChartLogFollower::ReadNew);
}

LoadedLog ChartLogFollower::Load(const QString& fileName, const LocalClock& clock)
{
    LoadedLog loaded;
    loaded.log = std::make_unique<ChartLog>(clock);
    loaded.tail.emplace(LocalName(fileName));
    ChartLog& log = *loaded.log;
    const LogTail::Outcome outcome = loaded.tail->ReadNew(
        [&log](std::string_view piece) {
            log.Append(piece);
            return true;
        },
        [&log](uint64_t size) { log.ReserveForBytes(size); });
    loaded.error = ShownError(outcome.error);
    // Done even after an error, so the lines read before it are kept.
    log.Commit();
    return loaded;
}

void ChartLogFollower::Adopt(LoadedLog loaded)
{
    log_ = std::move(loaded.log);
    if (loaded.tail) {
        tail_ = std::move(*loaded.tail);
    }
    SetError(loaded.error);
    // Started last, because a change leads to ReadNewLines, which appends to log_.
    watch_.Start();
}

void ChartLogFollower::ReadNew()
{
    // Called from the event loop, which no exception may cross: running out
    // of memory for a log is told like any failure to read it.
    try {
        ReadNewLines();
    } catch (const std::exception& exception) {
        SetError(QString::fromLocal8Bit(exception.what()));
    }
}

void ChartLogFollower::ReadNewLines()
{
    std::unique_ptr<ChartLog> fresh;
    ChartLog* target = log_.get();
    const uint64_t before = tail_.Offset();
    const LogTail::Outcome outcome = tail_.ReadNew(
        [&target](std::string_view piece) {
            target->Append(piece);
            return true;
        },
        [this, &fresh, &target](uint64_t size) {
            // Later pieces go to the new log, while log_ stays whole and readable until the
            // reading is over.
            fresh = std::make_unique<ChartLog>(clock_);
            fresh->ReserveForBytes(size);
            target = fresh.get();
        });
    if (outcome.restarted) {
        fresh->Commit();
        // This frees the old log, so pointers taken from Log() earlier are dead by the time either
        // signal below is sent.
        log_ = std::move(fresh);
        SetError(ShownError(outcome.error));
        emit Reloaded();
        return;
    }
    SetError(ShownError(outcome.error));
    if (tail_.Offset() != before) {
        log_->Commit();
        emit Grew();
    }
}

void ChartLogFollower::SetError(std::optional<QString> error)
{
    if (error != error_) {
        error_ = std::move(error);
        emit ErrorChanged();
    }
}
