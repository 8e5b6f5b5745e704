#pragma once

#include "BlockSummary.h"
#include "BlockSummaryFile.h"
#include "LocalClock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A log's block summary kept in the user's cache folder
// ($XDG_CACHE_HOME/tervalo/history/, one file per log, named by a hash of the
// log's full path), so that a log opened before is not read again: only the
// lines added since are. A summary that no longer matches the log (another
// file in its place, the log cut or edited before the covered end, another
// time zone, another program version, a garbled file) is made again from the
// whole log. Deleting the folder costs one full read of each log. Written to
// a temporary file and renamed into place, so a reader never sees half of
// one.
class BlockSummaryCache {
public:
    // The log's bytes read so far, and how many there are; from any thread.
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    // The folder in the user's cache folder.
    static QString DefaultFolder();
    // A summary is written again once it grew by this much (some four days
    // of log), not at every start that finds a few lines added: ten years'
    // summary is 17.5 MB to write.
    static constexpr uint64_t KeepAfter = uint64_t{1} << 20;
    // A read of the log (the first, of ten years) keeps the summary at least
    // this often (some two years of log), so that it never holds more than
    // that many years' blocks and averages.
    static constexpr uint64_t SealEvery = uint64_t{128} << 20;

    BlockSummaryCache(QString logPath, QString folder = DefaultFolder(), LocalClock clock = LocalClock());

    // Where the summary of this log is kept.
    QString SummaryPath() const { return summaryPath_; }

    struct Opened {
        std::unique_ptr<BlockSummary> summary;  // always one, empty if the log could not be read
        bool rebuilt = false;                   // made from the log's first byte
        uint64_t bytesRead = 0;                 // of the log
        std::optional<QString> error;           // the log could not be read (to its end)
        BlockSummaryFile::Key key;              // the log the summary was made from
        std::string rest;                       // the log's bytes after the summary's end
        uint64_t keptCovered = 0;               // what the kept file covers (0: none kept)
    };

    // The kept summary, checked and brought up to date with the log, or one
    // made again; kept again when it was made again or grew by KeepAfter.
    // Safe on any thread.
    Opened Open(const Progress& progress = {}) const;
    // Reads what the log gained since summary was brought up to date, and
    // keeps it. rebuilt when the log is no longer the one summed up: then
    // summary is another, made from the whole log.
    // keep: write it to the cache folder too, when it grew.
    void Update(Opened& opened, bool keep = true) const;
    // Writes it to the cache folder; false when it could not (a sealed page
    // of it unreadable among the reasons).
    bool Keep(const Opened& opened) const;
    // Removes the kept file: the next Open reads the whole log.
    void Forget() const;
    // Whether the log is no longer the one summed up in opened (another file
    // in its place, cut shorter, gone, another time zone): Update would make
    // the summary again from the whole log.
    bool Outdated(const Opened& opened) const;

    // Every reading of blocks [first, end), read from the log at the first
    // block's byte; fewer if the log changed there meanwhile.
    std::vector<BlockSummary::Reading> ReadingsOf(const BlockSummary& summary, size_t first, size_t end) const;

private:
    struct LogState {
        BlockSummaryFile::Key key;
        uint64_t size = 0;
    };
    // The log opened into log, its length noted as every reader of it does;
    // nothing when it cannot be opened.
    std::optional<LogState> StateOfLog(NotedLog& log) const;
    // Brings summary up to date from its covered end; the bytes read.
    void ReadOn(Opened& opened, uint64_t total, const Progress& progress) const;

    QString logPath_;
    QString summaryPath_;
    LocalClock clock_;
};
