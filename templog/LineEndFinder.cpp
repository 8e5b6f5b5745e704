#include "LineEndFinder.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#    include <immintrin.h>
#    define AVERLIN_X86 1  // SSE2 is part of the architecture
#endif

namespace {

constexpr size_t BlockSize = 64;  // a bit for each byte in a word

// One bit per byte of a block, for each kind of line break.
struct LineBreakBits {
    uint64_t cr = 0;
    uint64_t lf = 0;
};

LineBreakBits FindLineBreaksBytewise(const char* block, size_t size)
{
    LineBreakBits bits;
    for (size_t i = 0; i < size; ++i) {
        bits.cr |= uint64_t{block[i] == '\r'} << i;
        bits.lf |= uint64_t{block[i] == '\n'} << i;
    }
    return bits;
}

#if AVERLIN_X86
// Every x86-64 has these: 16 bytes at a time.
[[gnu::always_inline]] inline LineBreakBits FindLineBreaksSse2(const char* block)
{
    constexpr size_t Lanes = 16;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    LineBreakBits bits;
    for (size_t offset = 0; offset < BlockSize; offset += Lanes) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
        bits.cr |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))} << offset;
        bits.lf |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))} << offset;
    }
    return bits;
}

// Most processors of the last ten years: 32 bytes at a time.
[[gnu::target("avx2"), gnu::always_inline]] inline LineBreakBits FindLineBreaksAvx2(const char* block)
{
    constexpr size_t Lanes = 32;
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    LineBreakBits bits;
    for (size_t offset = 0; offset < BlockSize; offset += Lanes) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + offset));
        bits.cr |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)))} << offset;
        bits.lf |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)))} << offset;
    }
    return bits;
}

// Processors with AVX-512 (x86-64 v4): the whole block at once, the
// comparisons giving the bits directly.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline LineBreakBits FindLineBreaksAvx512(const char* block)
{
    const __m512i bytes = _mm512_loadu_si512(block);
    return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')),
            _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'))};
}
#endif

// The ends of a block's lines from its line breaks, stored at out; the count.
// Inline into each finder, so that each gets the instructions it is built for.
[[gnu::always_inline]] inline size_t StoreLineEnds(const LineBreakBits& bits, size_t offset, uint64_t& crBefore,
                                                   uint32_t* out)
{
    const uint64_t lfAfterCr = ((bits.cr << 1) | crBefore) & bits.lf;
    crBefore = bits.cr >> (BlockSize - 1);
    uint64_t ends = (bits.cr | bits.lf) & ~lfAfterCr;
    // A fixed number of stores, so that a block of usual lines takes no branch
    // that depends on where they end; the stores past the last end are
    // overwritten by the next block's.
    const auto found = static_cast<size_t>(std::popcount(ends));
#pragma GCC unroll 4
    for (size_t i = 0; i < LineEndFinder::EndsPerStore; ++i) {
        out[i] = static_cast<uint32_t>(offset + static_cast<size_t>(std::countr_zero(ends)));
        ends &= ends - 1;
    }
    for (size_t i = LineEndFinder::EndsPerStore; i < found; ++i) {
        out[i] = static_cast<uint32_t>(offset + static_cast<size_t>(std::countr_zero(ends)));
        ends &= ends - 1;
    }
    return found;
}

// A piece's short last block.
size_t StoreLastLineEnds(const char* batch, size_t size, size_t offset, uint64_t& crBefore, uint32_t* out)
{
    return offset < size ? StoreLineEnds(FindLineBreaksBytewise(batch + offset, size - offset), offset, crBefore, out)
                         : 0;
}

#if AVERLIN_X86
size_t FindLineEndsSse2(const char* batch, size_t size, uint64_t& crBeforeBatch, uint32_t* ends)
{
    // In a register throughout: through the pointer, each block would wait
    // for the store of the block before.
    uint64_t crBefore = crBeforeBatch;
    size_t count = 0;
    size_t offset = 0;
    for (; size - offset >= BlockSize; offset += BlockSize) {
        count += StoreLineEnds(FindLineBreaksSse2(batch + offset), offset, crBefore, ends + count);
    }
    count += StoreLastLineEnds(batch, size, offset, crBefore, ends + count);
    crBeforeBatch = crBefore;
    return count;
}

[[gnu::target("avx2,popcnt,bmi")]] size_t FindLineEndsAvx2(const char* batch, size_t size, uint64_t& crBeforeBatch,
                                                           uint32_t* ends)
{
    // In a register throughout: through the pointer, each block would wait
    // for the store of the block before.
    uint64_t crBefore = crBeforeBatch;
    size_t count = 0;
    size_t offset = 0;
    for (; size - offset >= BlockSize; offset += BlockSize) {
        count += StoreLineEnds(FindLineBreaksAvx2(batch + offset), offset, crBefore, ends + count);
    }
    count += StoreLastLineEnds(batch, size, offset, crBefore, ends + count);
    crBeforeBatch = crBefore;
    return count;
}

[[gnu::target("avx512f,avx512bw,popcnt,bmi")]] size_t FindLineEndsAvx512(const char* batch, size_t size,
                                                                         uint64_t& crBeforeBatch, uint32_t* ends)
{
    uint64_t crBefore = crBeforeBatch;
    size_t count = 0;
    size_t offset = 0;
    for (; size - offset >= BlockSize; offset += BlockSize) {
        count += StoreLineEnds(FindLineBreaksAvx512(batch + offset), offset, crBefore, ends + count);
    }
    count += StoreLastLineEnds(batch, size, offset, crBefore, ends + count);
    crBeforeBatch = crBefore;
    return count;
}
#else
size_t FindLineEndsPortable(const char* batch, size_t size, uint64_t& crBeforeBatch, uint32_t* ends)
{
    // In a register throughout: through the pointer, each block would wait
    // for the store of the block before.
    uint64_t crBefore = crBeforeBatch;
    size_t count = 0;
    size_t offset = 0;
    for (; size - offset >= BlockSize; offset += BlockSize) {
        count += StoreLineEnds(FindLineBreaksBytewise(batch + offset, BlockSize), offset, crBefore, ends + count);
    }
    count += StoreLastLineEnds(batch, size, offset, crBefore, ends + count);
    crBeforeBatch = crBefore;
    return count;
}
#endif

}  // namespace

bool LineEndFinder::Supports(Vectors vectors)
{
#if AVERLIN_X86
    const bool bitInstructions = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    if (vectors == Vectors::Avx2) {
        return __builtin_cpu_supports("avx2") && bitInstructions;
    }
    if (vectors == Vectors::Avx512) {
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && bitInstructions;
    }
#endif
    return vectors == Vectors::Baseline;
}

LineEndFinder::Vectors LineEndFinder::Widest()
{
    for (const Vectors vectors : {Vectors::Avx512, Vectors::Avx2}) {
        if (Supports(vectors)) {
            return vectors;
        }
    }
    return Vectors::Baseline;
}

LineEndFinder::LineEndFinder(Vectors vectors) : vectors_(Supports(vectors) ? vectors : Vectors::Baseline) {}

std::span<const uint32_t> LineEndFinder::Find(const char* batch, size_t size)
{
    static_assert(BatchSize % BlockSize == 0, "only a piece's last block is short");
#if AVERLIN_X86
    size_t count = 0;
    switch (vectors_) {
    case Vectors::Avx512:
        count = FindLineEndsAvx512(batch, size, crBefore_, ends_.data());
        break;
    case Vectors::Avx2:
        count = FindLineEndsAvx2(batch, size, crBefore_, ends_.data());
        break;
    case Vectors::Baseline:
        count = FindLineEndsSse2(batch, size, crBefore_, ends_.data());
        break;
    }
#else
    const size_t count = FindLineEndsPortable(batch, size, crBefore_, ends_.data());
#endif
    return {ends_.data(), count};
}

size_t LineEndFinder::FindAll(std::string_view piece, bool afterCr, uint16_t* out)
{
    size_t count = 0;
    StartPiece(afterCr);
    for (size_t offset = 0; offset < piece.size(); offset += BatchSize) {
        for (const uint32_t end : Find(piece.data() + offset, std::min(BatchSize, piece.size() - offset))) {
            out[count++] = static_cast<uint16_t>(offset + end);
        }
    }
    return count;
}
