/*
 * Gives a summary of a log at the cost of reading only what was added since the last one was kept.
 * Open takes the kept file if its key, length and tail checksum still fit the log, and otherwise
 * starts from nothing; either way ReadOn then reads to the log's end, and Keep writes the result
 * back when that is worth it. Update does the same for a summary already open, and falls back to
 * Open when the log was replaced or cut.
 */
#include "ChartSummaryCache.h"

#include "FileIdentity.h"

#include "LogFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <string>
#include <variant>

namespace {

// A name for the log library's calls, which take UTF-8 on every system
// (QFile::encodeName would give Windows' ANSI code page there).
std::string LocalName(const QString& path)
{
    return path.toStdString();
}

// Bytes [from, to) of the file, or fewer where it ends. Through QFile, which
// takes the name as it is on every system.
std::string ReadRange(const QString& path, uint64_t from, uint64_t to)
{
    std::string bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(static_cast<qint64>(from))) {
        return bytes;
    }
    // Needs from <= to. The buffer is cut to what was really read, so callers can tell a short
    // read by its size.
    bytes.resize(static_cast<size_t>(to - from));
    size_t done = 0;
    while (done < bytes.size()) {
        const qint64 got = file.read(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

QString ChartSummaryCache::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tervalo/chart");
}

ChartSummaryCache::ChartSummaryCache(QString logPath, QString folder, LocalClock clock)
    : logPath_(std::move(logPath)), clock_(std::move(clock))
{
    // The absolute path is hashed, so a log opened by a relative name finds the same cache. 32 hex
    // digits are the first 16 bytes of the SHA-256.
    const QByteArray name = QFile::encodeName(QFileInfo(logPath_).absoluteFilePath());
    summaryPath_ = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(32))
        + QStringLiteral(".summary"));
}

std::optional<ChartSummaryCache::LogState> ChartSummaryCache::StateOfLog() const
{
    const std::optional<FileIdentity::Identity> file = FileIdentity::Of(logPath_);
    if (!file) {
        return std::nullopt;
    }
    return LogState{{file->device, file->inode, clock_.Fingerprint()}, file->size};
}

std::optional<uint64_t> ChartSummaryCache::TailChecksum(uint64_t covered) const
{
    // Starts at 0 for a short log: were CheckedTail 100, covering 250 bytes would check 150 to
    // 250, and covering 40 would check 0 to 40.
    const uint64_t from = covered - std::min(covered, ChartSummaryFile::CheckedTail);
    const std::string tail = ReadRange(logPath_, from, covered);
    if (tail.size() != covered - from) {
        return std::nullopt;
    }
    return ChartSummaryFile::Checksum(tail);
}

ChartSummaryCache::Opened ChartSummaryCache::Open(const Progress& progress) const
{
    Opened opened;
    const std::optional<LogState> log = StateOfLog();
    if (log) {
        opened.key = log->key;
        // Read piece by piece: ten years' summary is 17 MB of file.
        std::optional<ChartSummaryFile::Decoded> kept =
            ChartSummaryFile::DecodeFile(LocalName(summaryPath_), log->key, clock_);
        // The length is compared first: a log shorter than what the summary covers has been cut,
        // and its tail need not be read.
        if (kept && kept->summary->Covered() <= log->size
            && TailChecksum(kept->summary->Covered()) == kept->tailChecksum) {
            opened.summary = std::move(kept->summary);
            opened.keptCovered = opened.summary->Covered();
        }
    }
    if (!opened.summary) {
        opened.summary = std::make_unique<ChartSummary>(clock_);
        opened.summary->ReserveForBytes(log ? log->size : 0);
        opened.rebuilt = true;
    }
    // Runs for a missing log too, so that the error gets set.
    ReadOn(opened, log ? log->size : 0, progress);
    // Few new bytes are not worth a rewrite: the next Open just reads them again after the kept
    // part.
    if (log && (opened.rebuilt || opened.bytesRead >= KeepAfter) && Keep(opened)) {
        opened.keptCovered = opened.summary->Covered();
    }
    return opened;
}

bool ChartSummaryCache::Outdated(const Opened& opened) const
{
    const std::optional<LogState> log = StateOfLog();
    if (!log) {
        // A missing log makes only a summary that had read something outdated; an empty one
        // already shows that state. Mere growth never counts, as Update can append it.
        return opened.summary->Covered() > 0;
    }
    return !(log->key == opened.key) || log->size < opened.summary->Covered();
}

void ChartSummaryCache::Update(Opened& opened, bool keep) const
{
    const std::optional<LogState> log = StateOfLog();
    opened.rebuilt = false;
    opened.bytesRead = 0;
    if (!log && opened.summary->Covered() == 0) {
        ReadOn(opened, 0, {});  // still missing: the error only
        return;
    }
    // A log that turns up after having been missing comes this way as well, since its key differs
    // from the empty one noted then.
    if (!log || !(log->key == opened.key) || log->size < opened.summary->Covered()) {
        opened = Open();
        return;
    }
    ReadOn(opened, log->size, {});
    if (keep && opened.bytesRead > 0 && Keep(opened)) {
        opened.keptCovered = opened.summary->Covered();
    }
}

void ChartSummaryCache::ReadOn(Opened& opened, uint64_t total, const Progress& progress) const
{
    ChartSummary& summary = *opened.summary;
    // The bytes after the last whole line wait in pending for the rest of
    // their line.
    std::string pending;
    // Noted before reading, because Covered() moves on with each Append.
    const uint64_t start = summary.Covered();
    const auto read = ReadLogFileFrom(LocalName(logPath_), start, [&](std::string_view piece) {
        opened.bytesRead += piece.size();
        // Append tells how many bytes it took as whole lines. After "ab\ncd" it has taken 3 and
        // "cd" waits; the piece "e\nf" makes that "cde\nf", of which 4 are taken and "f" waits.
        // With nothing waiting, the piece is used directly, without a copy.
        if (pending.empty()) {
            pending.assign(piece.substr(static_cast<size_t>(summary.Append(piece))));
        } else {
            pending.append(piece);
            pending.erase(0, static_cast<size_t>(summary.Append(pending)));
        }
        if (progress) {
            // The log may grow while it is read, so the total is raised to what is done: 120 bytes
            // read of an expected 100 are reported as 120 of 120.
            progress(start + opened.bytesRead, std::max(total, start + opened.bytesRead));
        }
        return true;
    });
    opened.rest = std::move(pending);
    if (const auto* error = std::get_if<SummaryError>(&read)) {
        opened.error = QString::fromStdString(ShownErrorText(error->text));
    } else {
        opened.error.reset();
    }
}

// A cache that cannot be written costs only a full read next time: the
// chart goes on without it.
bool ChartSummaryCache::Keep(const Opened& opened) const
{
    const std::optional<uint64_t> tail = TailChecksum(opened.summary->Covered());
    if (!tail || !QDir().mkpath(QFileInfo(summaryPath_).absolutePath())) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous cache as it was. A short write counts as a refusal and stops the
    // encoder's output.
    QSaveFile file(summaryPath_);
    if (file.open(QIODevice::WriteOnly)
        && ChartSummaryFile::EncodeTo(*opened.summary, opened.key, *tail, [&file](std::string_view piece) {
               return file.write(piece.data(), static_cast<qint64>(piece.size())) == static_cast<qint64>(piece.size());
           })) {
        return file.commit();
    }
    return false;
}

std::vector<ChartSummary::Reading> ChartSummaryCache::ReadingsOf(const ChartSummary& summary, size_t first,
                                                                 size_t end) const
{
    // Clamped before any indexing: with 5 blocks, asking for 3 to 9 gives blocks 3 and 4, and
    // asking from 5 on gives nothing.
    end = std::min(end, summary.Blocks().size());
    if (first >= end) {
        return {};
    }
    const std::string bytes = ReadRange(logPath_, summary.Blocks()[first].offset, summary.EndOffset(end));
    return summary.ReadingsOf(first, end, bytes);
}
