#include "BlockSummaryCache.h"

#include "LogFile.h"
#include "LogPoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <exception>
#include <string>
#include <variant>

namespace {

// The log library's names are UTF-8 on every system (on Windows it widens
// them), never the ANSI code page QFile::encodeName gives there.
std::string LocalName(const QString& path)
{
    return path.toUtf8().toStdString();
}

}  // namespace

QString BlockSummaryCache::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tervalo/history");
}

BlockSummaryCache::BlockSummaryCache(QString logPath, QString folder, LocalClock clock)
    : logPath_(std::move(logPath)), clock_(std::move(clock))
{
    const QByteArray name = QFileInfo(logPath_).absoluteFilePath().toUtf8();
    summaryPath_ = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(32))
        + QStringLiteral(".summary"));
}

std::optional<BlockSummaryCache::LogState> BlockSummaryCache::StateOfLog(NotedLog& log) const
{
    if (OpenNotedLog(LocalName(logPath_), log)) {
        return std::nullopt;
    }
    return LogState{{log.device, log.inode, clock_.Fingerprint()}, log.length};
}

BlockSummaryCache::Opened BlockSummaryCache::Open(const Progress& progress) const
{
    Opened opened;
    NotedLog noted;
    const std::optional<LogState> log = StateOfLog(noted);
    if (log) {
        opened.key = log->key;
        // Its head and index only: its pages are read when asked for.
        std::optional<BlockSummaryFile::Decoded> kept =
            BlockSummaryFile::DecodeFile(LocalName(summaryPath_), log->key, clock_);
        if (kept && kept->point.Fits(LocalName(logPath_), noted)) {
            opened.summary = std::move(kept->summary);
            opened.keptCovered = opened.summary->Covered();
        }
    }
    if (!opened.summary) {
        opened.summary = std::make_unique<BlockSummary>(clock_);
        // What it holds before it is first kept.
        opened.summary->ReserveForBytes(log ? std::min(log->size, SealEvery) : 0);
        opened.rebuilt = true;
    }
    ReadOn(opened, log ? log->size : 0, progress);
    if (log && (opened.rebuilt || opened.bytesRead >= KeepAfter) && Keep(opened)) {
        opened.keptCovered = opened.summary->Covered();
    }
    return opened;
}

bool BlockSummaryCache::Outdated(const Opened& opened) const
{
    NotedLog noted;
    const std::optional<LogState> log = StateOfLog(noted);
    if (!log) {
        return opened.summary->Covered() > 0;
    }
    return !(log->key == opened.key) || log->size < opened.summary->Covered();
}

void BlockSummaryCache::Update(Opened& opened, bool keep) const
{
    NotedLog noted;
    const std::optional<LogState> log = StateOfLog(noted);
    opened.rebuilt = false;
    opened.bytesRead = 0;
    if (!log && opened.summary->Covered() == 0) {
        ReadOn(opened, 0, {});  // still missing: the error only
        return;
    }
    if (!log || !(log->key == opened.key) || log->size < opened.summary->Covered()) {
        opened = Open();
        return;
    }
    ReadOn(opened, log->size, {});
    if (keep && opened.bytesRead > 0 && Keep(opened)) {
        opened.keptCovered = opened.summary->Covered();
    }
}

void BlockSummaryCache::ReadOn(Opened& opened, uint64_t total, const Progress& progress) const
{
    BlockSummary& summary = *opened.summary;
    // The bytes after the last whole line wait in pending for the rest of
    // their line.
    std::string pending;
    const uint64_t start = summary.Covered();
    uint64_t keptAt = start;
    const auto read = ReadLogFileFrom(LocalName(logPath_), start, [&](std::string_view piece) {
        opened.bytesRead += piece.size();
        if (pending.empty()) {
            pending.assign(piece.substr(static_cast<size_t>(summary.Append(piece))));
        } else {
            pending.append(piece);
            pending.erase(0, static_cast<size_t>(summary.Append(pending)));
        }
        // A long read keeps what it has summed up as it goes, and holds
        // only what came since.
        if (summary.Covered() - keptAt >= SealEvery && Keep(opened)) {
            keptAt = summary.Covered();
            opened.keptCovered = keptAt;
        }
        if (progress) {
            progress(start + opened.bytesRead, std::max(total, start + opened.bytesRead));
        }
        return true;
    });
    opened.rest = std::move(pending);
    if (const auto* error = std::get_if<LogError>(&read)) {
        opened.error = QString::fromStdString(ShownErrorText(error->text));
    } else {
        opened.error.reset();
    }
}

// A cache that cannot be written costs only a full read next time: the
// program goes on without it.
bool BlockSummaryCache::Keep(const Opened& opened) const
{
    // Where the summary stands in the log, noted from the very file it was
    // made from.
    NotedLog noted;
    const std::optional<LogState> log = StateOfLog(noted);
    const std::optional<LogPoint> point = log && log->key == opened.key
                                              ? LogPoint::Note(LocalName(logPath_), noted, opened.summary->Covered())
                                              : std::nullopt;
    if (!point || !QDir().mkpath(QFileInfo(summaryPath_).absolutePath())) {
        return false;
    }
    QSaveFile file(summaryPath_);
    bool written = false;
    try {
        written = file.open(QIODevice::WriteOnly)
                  && BlockSummaryFile::EncodeTo(*opened.summary, opened.key, *point, [&file](std::string_view piece) {
                         return file.write(piece.data(), static_cast<qint64>(piece.size()))
                                == static_cast<qint64>(piece.size());
                     });
    } catch (const std::exception&) {
        return false;  // its sealed pages could not be read back
    }
    if (written && file.commit()) {
        // What is written need not be held.
        BlockSummaryFile::SealFrom(*opened.summary, LocalName(summaryPath_), opened.key, clock_);
        return true;
    }
    return false;
}

void BlockSummaryCache::Forget() const
{
    QFile::remove(summaryPath_);
}

std::vector<BlockSummary::Reading> BlockSummaryCache::ReadingsOf(const BlockSummary& summary, size_t first,
                                                                 size_t end) const
{
    end = std::min(end, summary.BlockCount());
    if (first >= end) {
        return {};
    }
    NotedLog log;
    std::string bytes;
    if (OpenNotedLog(LocalName(logPath_), log)
        || ReadNotedLog(LocalName(logPath_), log, summary.BlockNumber(first).offset, summary.EndOffset(end), bytes)) {
        return {};
    }
    return summary.ReadingsOf(first, end, bytes);
}
