#pragma once

#include "LogFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

// Where a program stood in a log, to tell later whether the log is still that
// one, grown or as it was: the log's file, the length read to, a hash of its
// first bytes and one of its bytes from checkFrom to that length. Every
// program that goes on in a log where it stopped asks this one type.
//
// A log cut shorter, replaced by another file (of any length), or edited in
// either span no longer matches. An edit between the two spans goes unseen:
// the logger only appends, and that is what the spans are there to catch
// (someone copying another log over it, an editor rewriting a line at either
// end).
struct LogPoint {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t length = 0;     // the log's bytes [0, length) were read
    uint64_t headHash = 0;   // ContentHash of bytes [0, min(HeadSpan, length))
    uint64_t checkFrom = 0;  // at most length
    uint64_t tailHash = 0;   // ContentHash of bytes [checkFrom, length)

    // The bytes hashed at the start, and those before an end a program goes
    // on from: each some 160 lines of the log, enough that any edit of a
    // reading near them changes a hash.
    static constexpr uint64_t HeadSpan = 4096;
    static constexpr uint64_t TailSpan = 4096;

    // Where the check of the bytes before end starts: TailSpan before it, or
    // at the start.
    static constexpr uint64_t TailFrom(uint64_t end) { return end - std::min(end, TailSpan); }

    // Notes bytes [0, length) of log, opened as fileName, with its tail
    // hashed from checkFrom (TailFrom(length) unless a caller checks more);
    // nothing when length is past what the log held when it was opened,
    // checkFrom past length, or the bytes could not be read.
    static std::optional<LogPoint> Note(std::string_view fileName, const NotedLog& log, uint64_t length,
                                        uint64_t checkFrom);
    static std::optional<LogPoint> Note(std::string_view fileName, const NotedLog& log, uint64_t length)
    {
        return Note(fileName, log, length, TailFrom(length));
    }

    // "Same log, grown?": whether log, opened as fileName, is the file noted,
    // at least as long, with the bytes noted at its start and before length.
    // Reads at most HeadSpan bytes and length - checkFrom, a piece at a time.
    bool Fits(std::string_view fileName, const NotedLog& log) const;

    bool operator==(const LogPoint&) const = default;
};
