#pragma once

#include "BlockSummary.h"
#include "LocalClock.h"
#include "LogPoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A block summary as bytes on disk, and back. The file names what it was
// made from, so that a summary that no longer stands for the log is made
// again rather than trusted: the log's file (device and inode), the time
// zone's changes, where it stood in the log (a LogPoint at the bytes it
// covers), the format and the program's version; and it ends in a checksum
// of everything before, so that a file cut short or garbled reads as none.
// Numbers are in this machine's byte order: a cache is never moved.
class SummaryFileReader;

class BlockSummaryFile {
public:
    // 2: the magic and the cache folder named for the history, not the
    // chart; the log's point with its head hashed too.
    static constexpr uint32_t FormatVersion = 2;

    struct Key {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t zone = 0;  // LocalClock::Fingerprint()

        bool operator==(const Key&) const = default;
    };

    struct Decoded {
        std::unique_ptr<BlockSummary> summary;
        // Where it stood in the log: point.length is summary->Covered().
        LogPoint point;
    };

    // Takes the file's bytes piece by piece; false to stop.
    using Sink = std::function<bool(std::string_view piece)>;
    // Gives the next piece; empty at the end.
    using Source = std::function<std::string_view()>;

    // point: noted in the log at summary.Covered().
    static std::string Encode(const BlockSummary& summary, const Key& key, const LogPoint& point);
    // The same handed to sink in pieces of some kilobytes, so that a long
    // summary is never held as bytes whole; false when sink refused one.
    static bool EncodeTo(const BlockSummary& summary, const Key& key, const LogPoint& point, const Sink& sink);
    // Nothing when the bytes are no whole summary made by this version for key.
    static std::optional<Decoded> Decode(std::string_view bytes, const Key& key, const LocalClock& clock);
    // The same read from a file piece by piece (path in the file system's
    // encoding).
    static std::optional<Decoded> DecodeFile(const std::string& path, const Key& key, const LocalClock& clock);

private:
    static std::optional<Decoded> DecodeBody(SummaryFileReader& in, const Key& key, const LocalClock& clock);
};
