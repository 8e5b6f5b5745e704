#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Finds where the lines of a piece of log end, a batch of bytes at a time:
// at every CR, and at every LF that does not follow a CR. Finding them is the
// larger part of reading a log; it is done for whole blocks of bytes at once,
// with the widest vector instructions that the processor has, so that finding
// one end never waits for the one before.
class LineEndFinder {
public:
    // The bytes of a batch; a whole number of blocks.
    static constexpr size_t BatchSize = 1024;

    // The vector instructions used: those every processor of the architecture
    // has (on x86-64, 16 bytes at a time), or 32 or 64 bytes at a time where
    // the processor has them.
    enum class Vectors { Baseline, Avx2, Avx512 };
    static bool Supports(Vectors vectors);
    static Vectors Widest();

    LineEndFinder() : LineEndFinder(Widest()) {}
    // Vectors the processor does not have fall back to the baseline.
    explicit LineEndFinder(Vectors vectors);
    Vectors UsedVectors() const { return vectors_; }

    // Before a piece's first batch: whether the byte before the piece was a CR.
    void StartPiece(bool afterCr) { crBefore_ = afterCr ? 1 : 0; }
    // The ends in batch[0, size), as offsets from batch, in order. Batches
    // follow each other in the piece; only the piece's last may be short.
    std::span<const uint32_t> Find(const char* batch, size_t size);

    // All ends of a piece of at most LargestPiece bytes, whether the byte
    // before it was a CR, as offsets from its start, stored at out, which has
    // room for piece.size(); their count. As LogParser::Feed takes them.
    static constexpr size_t LargestPiece = size_t{UINT16_MAX} + 1;
    size_t FindAll(std::string_view piece, bool afterCr, uint16_t* out);

    // Line ends of a block are stored this many at a time without counting
    // them first; a block of usual lines has at most three.
    static constexpr size_t EndsPerStore = 4;

private:
    Vectors vectors_;
    uint64_t crBefore_ = 0;  // the block before ended in CR
    // Every byte of a batch may end a line; the spare room takes the stores
    // past a block's last end.
    std::array<uint32_t, BatchSize + EndsPerStore> ends_{};
};
