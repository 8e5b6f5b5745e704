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

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The first CR or LF in [p, end), or end. Lines are short, so this is most of
// a run's work: the vector instructions that every x86-64 has test 32 bytes,
// more than a line of the logging program, in one step.
[[gnu::always_inline]] inline const char* FindLineBreak(const char* p, const char* end)
{
#if defined(__SSE2__)
    constexpr ptrdiff_t kStep = 32;
    constexpr int kLanes = 16;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= kStep) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kLanes));
        const auto lowBreaks = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, cr), _mm_cmpeq_epi8(low, lf))));
        const auto highBreaks = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, cr), _mm_cmpeq_epi8(high, lf))));
        const uint32_t breaks = lowBreaks | (highBreaks << kLanes);
        if (breaks != 0) {
            return p + std::countr_zero(breaks);
        }
        p += kStep;
    }
#endif
    return std::find_if(p, end, IsLineBreak);
}

// Past a line break, and past the LF of a CR LF.
[[gnu::always_inline]] inline const char* AfterLineBreak(const char* lineBreak, const char* end)
{
    const char* next = lineBreak + 1;
    return next + (*lineBreak == '\r' && next != end && *next == '\n');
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
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (afterCr_ && *p == '\n') {
        ++p;
    }
    if (partialLength_ > 0) {
        const char* const lineBreak = FindLineBreak(p, end);
        if (lineBreak == end) {
            KeepPartialLine(p, end);
            return true;
        }
        KeepPartialLine(p, lineBreak);
        if (!EndPartialLine()) {
            return false;
        }
        p = AfterLineBreak(lineBreak, end);
    }
    while (true) {
        const char* const lineBreak = FindLineBreak(p, end);
        if (lineBreak == end) {
            KeepPartialLine(p, end);
            break;
        }
        if (!EndLine(p, static_cast<size_t>(lineBreak - p))) {
            return false;
        }
        p = AfterLineBreak(lineBreak, end);
    }
    afterCr_ = end[-1] == '\r';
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
