#pragma once

#include "BlockSummary.h"
#include "LocalClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A block summary as bytes on disk, and back. The file names what it was
// made from, so that a summary that no longer stands for the log is made
// again rather than trusted: the log's file (device and inode), the time
// zone's changes, the bytes of the log it covers and a checksum of the last
// of them, the format and the program's version; and it ends in a checksum
// of everything before, so that a file cut short or garbled reads as none.
// Numbers are in this machine's byte order: a cache is never moved.
class SummaryFileReader;

class BlockSummaryFile {
public:
    // 2: the magic and the cache folder named for the history, not the chart.
    static constexpr uint32_t FormatVersion = 2;
    // The log's bytes just before the covered end that the file checks: a log
    // edited there, or cut and written again to the same length, no longer
    // matches.
    static constexpr uint64_t CheckedTail = 4096;

    struct Key {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t zone = 0;  // LocalClock::Fingerprint()

        bool operator==(const Key&) const = default;
    };

    struct Decoded {
        std::unique_ptr<BlockSummary> summary;
        // ContentHash of the log's CheckedTail bytes (or fewer) before summary->Covered().
        uint64_t tailChecksum = 0;
    };

    // Takes the file's bytes piece by piece; false to stop.
    using Sink = std::function<bool(std::string_view piece)>;
    // Gives the next piece; empty at the end.
    using Source = std::function<std::string_view()>;

    static std::string Encode(const BlockSummary& summary, const Key& key, uint64_t tailChecksum);
    // The same handed to sink in pieces of some kilobytes, so that a long
    // summary is never held as bytes whole; false when sink refused one.
    static bool EncodeTo(const BlockSummary& summary, const Key& key, uint64_t tailChecksum, const Sink& sink);
    // Nothing when the bytes are no whole summary made by this version for key.
    static std::optional<Decoded> Decode(std::string_view bytes, const Key& key, const LocalClock& clock);
    // The same read from a file piece by piece (path in the file system's
    // encoding).
    static std::optional<Decoded> DecodeFile(const std::string& path, const Key& key, const LocalClock& clock);

private:
    static std::optional<Decoded> DecodeBody(SummaryFileReader& in, const Key& key, const LocalClock& clock);
};
