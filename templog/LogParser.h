#pragma once

#include "LineEndFinder.h"
#include "LogError.h"
#include "LogLayout.h"
#include "LogRecord.h"
#include "RecordSink.h"
#include "TenMinuteAverager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Splits the log into lines and hands each line's record to the averager.
// The log may come in pieces of any size; a line may span pieces. Lines end in
// CR LF, CR or LF, and a line break at the very end adds no line.
//
// A line is read only in its first characters: 1-10 the date, 12-19 the time,
// 16 the last digit of the minutes, 21-23 (those that exist) the temperature,
// an integer. An empty or short line has an empty temperature field and stops
// the log like any other field that is not an integer.
//
// records, when given, sees every record just before the averager does; the
// records of the lines before a bad one are handed over before Feed fails.
class LogParser {
public:
    explicit LogParser(TenMinuteAverager& averager, RecordSink* records = nullptr);

    // False once a line has failed; the rest of the log need not be read.
    bool Feed(std::string_view piece);
    // The same with the piece's line ends found beforehand (on another thread,
    // say), as offsets from its start, so the piece holds at most 64 KiB: those
    // a LineEndFinder finds in the piece's batches when the pieces handed to
    // this call follow each other, whether the first is started after a CR or
    // not.
    bool Feed(std::string_view piece, std::span<const uint16_t> lineEnds);
    // After the last piece: ends a last line that has no line break.
    bool Finish();

    const std::optional<LogError>& Error() const { return error_; }
    // The bytes fed after the last complete line: a line still being written.
    uint64_t PendingBytes() const { return partialLength_; }
    // Before the first piece, for a parser that takes up a log after bytes
    // another read: they ended in CR, so a LF first belongs to that line end.
    void GoOnAfterCr() { afterCr_ = true; }
    // The records handed to the averager so far.
    uint64_t LinesRead() const { return linesRead_; }

private:
    static constexpr size_t HeadLength = LogLayout::HeadLength;  // the characters a line is read for
    // A piece is read a batch at a time: first where its lines end, then the
    // lines, each record going straight into the averager's loop, which keeps
    // its sums in registers (with a record sink, the batch's records are
    // stored, shown to it, then averaged). A batch stays in the first-level
    // cache throughout.
    static constexpr size_t BatchSize = LineEndFinder::BatchSize;
    // How far ahead of the scan the bytes are asked for from memory.
    static constexpr size_t PrefetchDistance = 2 * BatchSize;

    [[gnu::always_inline]] inline bool ReadLine(const char* line, size_t length, LogRecord& record);
    // The lines that end at base + ends[i], from lineStart on.
    template <typename Offset>
    bool ReadLines(const char* base, std::span<const Offset> ends, const char*& lineStart, bool& afterCr);
    // Keeps what follows the piece's last line end.
    void EndPiece(std::string_view piece, const char* lineStart, bool afterCr);
    // Out of the line's way, so that the common path stays small.
    [[gnu::noinline, gnu::cold]] bool Fail(std::string_view field);
    // The line that failed was the linesOn-th after the lines read so far.
    [[gnu::cold]] bool FailedAt(size_t linesOn);
    bool EndPartialLine(LogRecord& record);
    void KeepPartialLine(const char* begin, const char* end);

    // Stored records to the sink, if any, then to the averager.
    void HandOver(std::span<const LogRecord> records);

    TenMinuteAverager& averager_;
    RecordSink* recordSink_;
    // Lines of earlier batches, so that an error names its line.
    uint64_t linesRead_ = 0;
    std::optional<LogError> error_;
    // A line begun in an earlier piece: its head and its whole length so far.
    std::array<char, HeadLength> partialHead_{};
    size_t partialLength_ = 0;
    // The last piece ended in CR: a LF at the start of this one completes it.
    bool afterCr_ = false;
    LineEndFinder lineEnds_;
    // Every byte of a batch may end a line.
    std::array<LogRecord, BatchSize> records_{};
};
