#pragma once

#include "ChartSummary.h"
#include "LocalClock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A chart summary as bytes on disk, and back. The file names what it was
// made from, so that a summary that no longer stands for the log is made
// again rather than trusted: the log's file (device and inode), the time
// zone's changes, the bytes of the log it covers and a checksum of the last
// of them, the format and the program's version; and it ends in a checksum
// of everything before, so that a file cut short or garbled reads as none.
// Numbers are in this machine's byte order: a cache is never moved.
class ChartSummaryFile {
public:
    static constexpr uint32_t FormatVersion = 1;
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
        std::unique_ptr<ChartSummary> summary;
        // Checksum() of the log's CheckedTail bytes (or fewer) before summary->Covered().
        uint64_t tailChecksum = 0;
    };

    static std::string Encode(const ChartSummary& summary, const Key& key, uint64_t tailChecksum);
    // Nothing when the bytes are no whole summary made by this version for key.
    static std::optional<Decoded> Decode(std::string_view bytes, const Key& key, const LocalClock& clock);

    // 64-bit FNV-1a: quick, and enough to tell a changed tail or a garbled file.
    static uint64_t Checksum(std::string_view bytes);
};
