#include "LogParser.h"

#include "IntegerText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Zero-based columns of the line layout.
constexpr size_t kMinuteDigitColumn = 15;
constexpr size_t kTemperatureColumn = 20;
constexpr size_t kTemperatureWidth = 3;
constexpr char kTenMinuteDigit = '0';

std::string_view TemperatureField(const char* line, size_t length)
{
    if (length <= kTemperatureColumn) {
        return {};
    }
    return {line + kTemperatureColumn, std::min(length - kTemperatureColumn, kTemperatureWidth)};
}

// The integer, or kNoInteger; returned in a register, as the common path
// wants no store and reload.
constexpr int64_t kNoInteger = INT64_MIN;

[[gnu::noinline]] int64_t ReadAnyInteger(std::string_view field)
{
    const std::optional<int32_t> parsed = ParseInteger(field);
    return parsed ? *parsed : kNoInteger;
}

// The logging program's lines end in "07", "23" or "-05": those are read
// here, everything else takes the general reading.
[[gnu::always_inline]] inline int64_t ReadTemperature(const char* line, size_t length)
{
    constexpr size_t kPlainLength = kTemperatureColumn + 2;
    constexpr size_t kNegativeLength = kTemperatureColumn + 3;
    if (length == kPlainLength || (length == kNegativeLength && line[kTemperatureColumn] == '-')) {
        const auto tens = static_cast<unsigned>(line[length - 2] - '0');
        const auto units = static_cast<unsigned>(line[length - 1] - '0');
        if (tens < 10 && units < 10) {
            const auto magnitude = static_cast<int64_t>(tens * 10 + units);
            return length == kPlainLength ? magnitude : -magnitude;
        }
    }
    return ReadAnyInteger(TemperatureField(line, length));
}

constexpr size_t kBlockSize = 64;

// One bit per byte of a block of up to 64 bytes, for each kind of line break.
struct LineBreakBits {
    uint64_t cr = 0;
    uint64_t lf = 0;
};

// Finding the line ends is most of a run's work. They are found for a whole
// block at once, so that finding the next line's end never waits for the
// last; the vector instructions that every x86-64 has test 16 bytes at a time.
LineBreakBits FindLineBreaks(const char* block, size_t size)
{
    LineBreakBits bits;
#if defined(__SSE2__)
    if (size == kBlockSize) {
        constexpr size_t kLanes = 16;
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (size_t offset = 0; offset < kBlockSize; offset += kLanes) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
            bits.cr |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))} << offset;
            bits.lf |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))} << offset;
        }
        return bits;
    }
#endif
    for (size_t i = 0; i < size; ++i) {
        bits.cr |= uint64_t{block[i] == '\r'} << i;
        bits.lf |= uint64_t{block[i] == '\n'} << i;
    }
    return bits;
}

} // namespace

LogParser::LogParser(TenMinuteAverager& averager)
    : averager_(averager)
{
}

bool LogParser::EndLine(const char* line, size_t length)
{
    const int64_t temperature = ReadTemperature(line, length);
    if (temperature == kNoInteger) {
        return Fail(TemperatureField(line, length));
    }
    // A line with a temperature field is long enough for the stamp.
    averager_.Add({line, static_cast<int>(temperature), line[kMinuteDigitColumn] == kTenMinuteDigit});
    return true;
}

bool LogParser::Feed(std::string_view piece)
{
    if (error_) {
        return false;
    }
    if (piece.empty()) {
        return true;
    }
    const char* const end = piece.data() + piece.size();
    const char* lineStart = piece.data();
    if (afterCr_ && *lineStart == '\n') {
        ++lineStart;
    }
    // Every CR and every LF ends a line, except a LF right after a CR.
    uint64_t crBefore = afterCr_ ? 1 : 0;
    for (size_t offset = 0; offset < piece.size(); offset += kBlockSize) {
        const char* const block = piece.data() + offset;
        const LineBreakBits bits = FindLineBreaks(block, std::min(kBlockSize, piece.size() - offset));
        const uint64_t lfAfterCr = ((bits.cr << 1) | crBefore) & bits.lf;
        crBefore = bits.cr >> (kBlockSize - 1);
        for (uint64_t ends = (bits.cr | bits.lf) & ~lfAfterCr; ends != 0; ends &= ends - 1) {
            const char* const lineBreak = block + std::countr_zero(ends);
            if (partialLength_ > 0) [[unlikely]] {
                KeepPartialLine(lineStart, lineBreak);
                if (!EndPartialLine()) {
                    return false;
                }
            } else if (!EndLine(lineStart, static_cast<size_t>(lineBreak - lineStart))) {
                return false;
            }
            lineStart = lineBreak + 1;
            if (*lineBreak == '\r' && lineStart != end && *lineStart == '\n') {
                ++lineStart;
            }
        }
    }
    afterCr_ = end[-1] == '\r';
    KeepPartialLine(lineStart, end);
    return true;
}

bool LogParser::Finish()
{
    if (error_) {
        return false;
    }
    if (partialLength_ > 0 && !EndPartialLine()) {
        return false;
    }
    averager_.Finish();
    return true;
}

bool LogParser::EndPartialLine()
{
    const size_t length = partialLength_;
    partialLength_ = 0;
    return EndLine(partialHead_.data(), length);
}

bool LogParser::Fail(std::string_view field)
{
    error_ = SummaryError::NotAnInteger(field);
    return false;
}

void LogParser::KeepPartialLine(const char* begin, const char* end)
{
    const auto length = static_cast<size_t>(end - begin);
    if (partialLength_ < kHeadLength) {
        std::memcpy(partialHead_.data() + partialLength_, begin, std::min(length, kHeadLength - partialLength_));
    }
    partialLength_ += length;
}
