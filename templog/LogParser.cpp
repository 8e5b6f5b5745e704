#include "LogParser.h"

#include "IntegerText.h"
#include "LogLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

using LogLayout::MinuteDigitColumn;
using LogLayout::TemperatureColumn;
using LogLayout::TemperatureWidth;
using LogLayout::TenMinuteDigit;

std::string_view TemperatureField(const char* line, size_t length)
{
    if (length <= TemperatureColumn) {
        return {};
    }
    return {line + TemperatureColumn, std::min(length - TemperatureColumn, TemperatureWidth)};
}

// The integer, or NoInteger; returned in a register, as the common path
// wants no store and reload.
constexpr int64_t NoInteger = INT64_MIN;

[[gnu::noinline]] int64_t ReadAnyInteger(std::string_view field)
{
    const std::optional<int32_t> parsed = ParseInteger(field);
    return parsed ? *parsed : NoInteger;
}

// The logging program's lines end in "07", "23" or "-05": those are read
// here, everything else takes the general reading.
[[gnu::always_inline]] inline int64_t ReadTemperature(const char* line, size_t length)
{
    constexpr size_t PlainLength = TemperatureColumn + 2;
    constexpr size_t NegativeLength = TemperatureColumn + 3;
    if (length == PlainLength || (length == NegativeLength && line[TemperatureColumn] == '-')) {
        const auto tens = static_cast<unsigned>(line[length - 2] - '0');
        const auto units = static_cast<unsigned>(line[length - 1] - '0');
        if (tens < 10 && units < 10) {
            const auto magnitude = static_cast<int64_t>(tens * 10 + units);
            return length == PlainLength ? magnitude : -magnitude;
        }
    }
    return ReadAnyInteger(TemperatureField(line, length));
}

constexpr size_t CacheLine = 64;

// A mapped log comes from memory rather than the cache: the bytes that will be
// read soon are asked for early, so that the scan does not wait for them.
void Prefetch(const char* begin, const char* end)
{
    for (const char* line = begin; line < end; line += CacheLine) {
        __builtin_prefetch(line);
    }
}

}  // namespace

LogParser::LogParser(TenMinuteAverager& averager, RecordSink* records) : averager_(averager), recordSink_(records) {}

void LogParser::HandOver(std::span<const LogRecord> records)
{
    linesRead_ += records.size();
    if (recordSink_ != nullptr) [[unlikely]] {
        recordSink_->Records(records);
    }
    averager_.Add(records);
}

bool LogParser::ReadLine(const char* line, size_t length, LogRecord& record)
{
    const int64_t temperature = ReadTemperature(line, length);
    if (temperature == NoInteger) [[unlikely]] {
        return Fail(TemperatureField(line, length));
    }
    // A line with a temperature field is long enough for the stamp.
    record = {line, static_cast<int>(temperature), line[MinuteDigitColumn] == TenMinuteDigit};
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
    const char* lineStart = piece.data();
    // The line break before lineStart is a CR: a LF there belongs to it.
    bool afterCr = afterCr_;
    lineEnds_.StartPiece(afterCr_);
    for (size_t offset = 0; offset < piece.size(); offset += BatchSize) {
        const char* const batch = piece.data() + offset;
        const size_t left = piece.size() - offset;
        if (left > PrefetchDistance) {
            Prefetch(batch + PrefetchDistance, batch + std::min(PrefetchDistance + BatchSize, left));
        }
        if (!ReadLines(batch, lineEnds_.Find(batch, std::min(BatchSize, left)), lineStart, afterCr)) {
            return false;
        }
    }
    EndPiece(piece, lineStart, afterCr);
    return true;
}

bool LogParser::Feed(std::string_view piece, std::span<const uint16_t> lineEnds)
{
    if (error_) {
        return false;
    }
    if (piece.empty()) {
        return true;
    }
    // Found as if no CR came before the piece: a LF first belongs to the CR
    // that ended the last piece.
    if (afterCr_ && !lineEnds.empty() && lineEnds[0] == 0 && piece[0] == '\n') {
        lineEnds = lineEnds.subspan(1);
    }
    const char* lineStart = piece.data();
    bool afterCr = afterCr_;
    for (size_t first = 0; first < lineEnds.size(); first += BatchSize) {
        const std::span<const uint16_t> ends = lineEnds.subspan(first, std::min(BatchSize, lineEnds.size() - first));
        // The bytes of about the next batch of lines.
        const size_t next = size_t{ends.back()} + 1;
        Prefetch(piece.data() + next, piece.data() + std::min(piece.size(), next + next - ends.front()));
        if (!ReadLines(piece.data(), ends, lineStart, afterCr)) {
            return false;
        }
    }
    EndPiece(piece, lineStart, afterCr);
    return true;
}

template <typename Offset>
bool LogParser::ReadLines(const char* base, std::span<const Offset> ends, const char*& lineStart, bool& afterCr)
{
    if (partialLength_ > 0 && !ends.empty()) [[unlikely]] {
        const char* const lineEnd = base + ends[0];
        KeepPartialLine(lineStart, lineEnd);
        LogRecord record;
        if (!EndPartialLine(record)) {
            return FailedAt(1);
        }
        HandOver(std::span<const LogRecord>(&record, 1));
        afterCr = *lineEnd == '\r';
        lineStart = lineEnd + 1;
        ends = ends.subspan(1);
    }
    if (recordSink_ != nullptr) [[unlikely]] {
        // The sink sees the records of the batch together, before the averager.
        size_t recordCount = 0;
        for (const Offset end : ends) {
            const char* const lineEnd = base + end;
            // Within bounds: the LF after a CR ends no line, so lineStart < lineEnd then.
            lineStart += afterCr && *lineStart == '\n';
            if (!ReadLine(lineStart, static_cast<size_t>(lineEnd - lineStart), records_[recordCount])) {
                // The lines before the bad one are read as the log's lines,
                // as they are without a sink.
                HandOver(std::span<const LogRecord>(records_.data(), recordCount));
                return FailedAt(1);
            }
            ++recordCount;
            afterCr = *lineEnd == '\r';
            lineStart = lineEnd + 1;
        }
        HandOver(std::span<const LogRecord>(records_.data(), recordCount));
        return true;
    }
    // Otherwise each line's record goes straight to the averager.
    struct Lines {
        LogParser& parser;
        const char* base;
        const Offset* next;
        const Offset* end;
        const char* lineStart;
        bool afterCr;
        bool failed;

        bool Next(LogRecord& record)
        {
            if (next == end) {
                return false;
            }
            const char* const lineEnd = base + *next;
            lineStart += afterCr && *lineStart == '\n';
            if (!parser.ReadLine(lineStart, static_cast<size_t>(lineEnd - lineStart), record)) {
                failed = true;
                return false;
            }
            afterCr = *lineEnd == '\r';
            lineStart = lineEnd + 1;
            ++next;
            return true;
        }
    } lines{*this, base, ends.data(), ends.data() + ends.size(), lineStart, afterCr, false};
    averager_.AddEach(lines);
    const auto read = static_cast<size_t>(lines.next - ends.data());
    if (lines.failed) {
        return FailedAt(read + 1);
    }
    linesRead_ += read;
    lineStart = lines.lineStart;
    afterCr = lines.afterCr;
    return true;
}

void LogParser::EndPiece(std::string_view piece, const char* lineStart, bool afterCr)
{
    const char* const end = piece.data() + piece.size();
    if (afterCr && lineStart != end && *lineStart == '\n') {
        ++lineStart;
    }
    afterCr_ = end[-1] == '\r';
    KeepPartialLine(lineStart, end);
}

bool LogParser::Finish()
{
    if (error_) {
        return false;
    }
    if (partialLength_ > 0) {
        LogRecord record;
        if (!EndPartialLine(record)) {
            return FailedAt(1);
        }
        HandOver(std::span<const LogRecord>(&record, 1));
    }
    averager_.Finish();
    return true;
}

bool LogParser::EndPartialLine(LogRecord& record)
{
    const size_t length = partialLength_;
    partialLength_ = 0;
    return ReadLine(partialHead_.data(), length, record);
}

bool LogParser::Fail(std::string_view field)
{
    error_ = LogError::NotAnInteger(field);
    return false;
}

bool LogParser::FailedAt(size_t linesOn)
{
    error_->line = linesRead_ + linesOn;
    return false;
}

void LogParser::KeepPartialLine(const char* begin, const char* end)
{
    const auto length = static_cast<size_t>(end - begin);
    if (partialLength_ < HeadLength) {
        std::memcpy(partialHead_.data() + partialLength_, begin, std::min(length, HeadLength - partialLength_));
    }
    partialLength_ += length;
}
