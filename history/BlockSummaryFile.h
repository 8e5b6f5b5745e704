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
// covers), the format and the program's version.
//
// Its blocks (all but the last, which may still grow) and its averages lie
// in pages of fixed length after the head, each with its hash in the index
// that follows them; the index holds everything else and a hash of the head
// and itself, and the file ends in where the index starts. A start reads
// the head and the index only, some kilobytes whatever the log's age, and a
// page when a view asks for it: a file cut short or garbled there reads as
// none, a page garbled later throws when read.
// Numbers are in this machine's byte order: a cache is never moved.
class BlockSummaryFile {
public:
    // 2: the magic and the cache folder named for the history, not the
    // chart; the log's point with its head hashed too; pages read when asked
    // for.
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
    // Reads bytes [at, at + size) of a kept file into bytes; false when it
    // cannot.
    using ReadAt = std::function<bool(uint64_t at, size_t size, std::string& bytes)>;

    // point: noted in the log at summary.Covered().
    static std::string Encode(const BlockSummary& summary, const Key& key, const LogPoint& point);
    // The same handed to sink in pieces of some kilobytes, so that a long
    // summary is never held as bytes whole; false when sink refused one.
    static bool EncodeTo(const BlockSummary& summary, const Key& key, const LogPoint& point, const Sink& sink);
    // Nothing when the bytes are no whole summary made by this version for
    // key. Its sealed blocks and averages stay in the bytes (a copy), read
    // when asked for.
    static std::optional<Decoded> Decode(std::string_view bytes, const Key& key, const LocalClock& clock);
    // The same from a file (path in the file system's encoding): its head,
    // index and last block are read, some kilobytes; the pages are read
    // from the file, kept open, when a view asks for them.
    static std::optional<Decoded> DecodeFile(const std::string& path, const Key& key, const LocalClock& clock);

    // After summary was written to path (and nothing added since): lets it
    // read its sealed blocks and averages from there instead of holding
    // them. False, and nothing changed, when path holds no such summary.
    static bool SealFrom(BlockSummary& summary, const std::string& path, const Key& key, const LocalClock& clock);

private:
    static std::optional<Decoded> DecodeIndex(const ReadAt& read, uint64_t size, const Key& key,
                                              const LocalClock& clock);
};
