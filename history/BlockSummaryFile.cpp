#include "BlockSummaryFile.h"

#include "ContentHash.h"
#include "ProgramVersion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::string_view Magic = "tervalo block summary\n";
// A problem's text is a line of the report's own: far shorter than this.
constexpr uint64_t LongestText = 4096;
// The pieces a kept file is read in.
constexpr size_t PieceBytes = 64 * 1024;

// Writes through a sink in pieces, so that a long summary is never held as
// bytes whole, and hashes what it writes.
class Writer {
public:
    explicit Writer(const BlockSummaryFile::Sink& sink) : sink_(sink) {}

    template <typename T>
    void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void PutText(std::string_view text)
    {
        Put(static_cast<uint64_t>(text.size()));
        Append(text);
    }
    void Append(std::string_view bytes)
    {
        hash_ = ContentHash(bytes, hash_);
        buffer_.append(bytes);
        if (buffer_.size() >= PieceBytes) {
            Flush();
        }
    }
    // The checksum of everything before it, then the rest out; false when
    // the sink refused a piece.
    bool Finish()
    {
        const uint64_t checksum = hash_;
        buffer_.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
        Flush();
        return ok_;
    }

private:
    static constexpr size_t PieceBytes = 64 * 1024;

    void Flush()
    {
        ok_ = ok_ && sink_(buffer_);
        buffer_.clear();
    }

    const BlockSummaryFile::Sink& sink_;
    std::string buffer_;
    uint64_t hash_ = ContentHashStart;
    bool ok_ = true;
};

}  // namespace

// Reads from the bytes given, and then from more() piece by piece, so that a
// long file is never held whole; total is what all of them hold.
class SummaryFileReader {
public:
    SummaryFileReader(std::string_view bytes, uint64_t total, BlockSummaryFile::Source more = {})
        : window_(bytes), remaining_(total), more_(std::move(more))
    {
    }

    template <typename T>
    bool Get(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return Take(reinterpret_cast<char*>(&value), sizeof value);
    }
    bool GetBool(bool& value)
    {
        uint8_t byte = 0;
        if (!Get(byte) || byte > 1) {
            return false;
        }
        value = byte == 1;
        return true;
    }
    bool GetText(std::string& text, uint64_t longest)
    {
        uint64_t size = 0;
        if (!Get(size) || size > longest || size > remaining_) {
            return false;
        }
        text.resize(static_cast<size_t>(size));
        return Take(text.data(), text.size());
    }
    // A count of items of itemSize bytes each that the rest can hold.
    bool GetCount(uint64_t& count, size_t itemSize) { return Get(count) && count <= remaining_ / itemSize; }
    bool AtEnd() const { return remaining_ == 0; }

private:
    bool Take(char* out, size_t size)
    {
        if (remaining_ < size) {
            return false;
        }
        while (size > 0) {
            if (window_.empty()) {
                window_ = more_ ? more_() : std::string_view();
                if (window_.empty()) {
                    return false;
                }
            }
            const size_t piece = std::min(size, window_.size());
            std::memcpy(out, window_.data(), piece);
            window_.remove_prefix(piece);
            out += piece;
            size -= piece;
            remaining_ -= piece;
        }
        return true;
    }

    std::string_view window_;
    uint64_t remaining_;
    BlockSummaryFile::Source more_;
};

namespace {

void PutBool(Writer& out, bool value)
{
    out.Put(static_cast<uint8_t>(value ? 1 : 0));
}

void PutStamp(Writer& out, const LogStamp& stamp)
{
    out.Put(stamp.date);
    out.Put(stamp.time);
    PutBool(out, stamp.local.has_value());
    out.Put(stamp.local.value_or(0));
}

// Seconds within some 35,000 years of 1970 either way: far beyond any date a
// log line can carry, and far from where sums of two of them overflow.
constexpr int64_t FarthestSeconds = int64_t{1} << 40;

bool Plausible(int64_t seconds)
{
    return seconds >= -FarthestSeconds && seconds <= FarthestSeconds;
}

bool GetStamp(SummaryFileReader& in, LogStamp& stamp)
{
    bool haveLocal = false;
    int64_t local = 0;
    if (!in.Get(stamp.date) || !in.Get(stamp.time) || !in.GetBool(haveLocal) || !in.Get(local)
        || (!haveLocal && local != 0) || !Plausible(local)) {
        return false;
    }
    stamp.local = haveLocal ? std::optional<int64_t>(local) : std::nullopt;
    return true;
}

// The averager's state, field by field in its own list's order; whether it
// can be an averager's state is Restore's to say.
void PutAverager(Writer& out, TenMinuteAverager::State state)
{
    TenMinuteAverager::State::VisitFields(state, [&out](std::string_view, const auto& value) {
        using Field = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, LogStamp>) {
            PutStamp(out, value);
        } else if constexpr (std::is_same_v<Field, bool>) {
            PutBool(out, value);
        } else {
            out.Put(value);
        }
    });
}

bool GetAverager(SummaryFileReader& in, TenMinuteAverager::State& state)
{
    bool read = true;
    TenMinuteAverager::State::VisitFields(state, [&in, &read](std::string_view, auto& value) {
        using Field = std::decay_t<decltype(value)>;
        if (!read) {
            return;
        }
        if constexpr (std::is_same_v<Field, LogStamp>) {
            read = GetStamp(in, value);
        } else if constexpr (std::is_same_v<Field, bool>) {
            read = in.GetBool(value);
        } else {
            read = in.Get(value);
        }
    });
    return read;
}

// The size of a block and of an average as written.
constexpr size_t BlockBytes = 8 + 8 + 8 + 8 + 4 + 4 + 4 * 2 + 1;
constexpr size_t AverageBytes = 8 + 8 + 1;

}  // namespace

std::string BlockSummaryFile::Encode(const BlockSummary& summary, const Key& key, const LogPoint& point)
{
    std::string bytes;
    EncodeTo(summary, key, point, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

bool BlockSummaryFile::EncodeTo(const BlockSummary& summary, const Key& key, const LogPoint& point, const Sink& sink)
{
    Writer out(sink);
    out.Append(Magic);
    out.Put(FormatVersion);
    out.PutText(ProgramVersion);
    out.Put(key);
    out.Put(summary.covered_);  // where point was noted
    out.Put(point.headHash);
    out.Put(point.checkFrom);
    out.Put(point.tailHash);
    PutAverager(out, summary.averager_.Saved());

    const auto& place = summary.place_;
    PutBool(out, place.haveBase);
    out.Put(place.base);
    out.Put(place.lastInstant);
    out.Put(place.lastTime);
    out.Put(place.lastWindowTime);
    PutBool(out, place.haveWindow);
    PutBool(out, summary.afterCr_);
    out.Put(summary.lines_);
    out.Put(summary.undated_);
    out.Put(summary.firstUndated_);
    PutBool(out, summary.problem_.has_value());
    out.Put(summary.problem_ ? summary.problem_->line : 0);
    out.PutText(summary.problem_ ? summary.problem_->reason : std::string());

    out.Put(static_cast<uint64_t>(summary.blocks_.size()));
    for (const BlockSummary::Block& block : summary.blocks_) {
        out.Put(block.offset);
        out.Put(block.firstTime);
        out.Put(block.lastTime);
        out.Put(block.instantBefore);
        out.Put(block.sum);
        out.Put(uint32_t{block.count});
        out.Put(block.first);
        out.Put(block.last);
        out.Put(block.min);
        out.Put(block.max);
        PutBool(out, block.startsStroke);
    }
    const BlockSummary::AverageSeries& averages = *summary.averages_;
    out.Put(static_cast<uint64_t>(summary.averageCount_));
    for (size_t i = 0; i < summary.averageCount_; ++i) {
        out.Put(averages.Time(i));
        out.Put(averages.At(i));
        PutBool(out, averages.StartsStroke(i));
    }
    return out.Finish();
}

std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::Decode(std::string_view bytes, const Key& key,
                                                                  const LocalClock& clock)
{
    uint64_t checksum = 0;
    if (bytes.size() < Magic.size() + sizeof checksum || bytes.substr(0, Magic.size()) != Magic) {
        return std::nullopt;
    }
    std::memcpy(&checksum, bytes.data() + bytes.size() - sizeof checksum, sizeof checksum);
    const std::string_view body = bytes.substr(0, bytes.size() - sizeof checksum);
    if (ContentHash(body) != checksum) {
        return std::nullopt;
    }
    SummaryFileReader in(body.substr(Magic.size()), body.size() - Magic.size());
    return DecodeBody(in, key, clock);
}

std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::DecodeFile(const std::string& path, const Key& key,
                                                                      const LocalClock& clock)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, &std::fclose);
    struct stat status {};
    uint64_t checksum = 0;
    if (::fstat(::fileno(file), &status) != 0 || status.st_size < static_cast<off_t>(Magic.size() + sizeof checksum)) {
        return std::nullopt;
    }
    const uint64_t body = static_cast<uint64_t>(status.st_size) - sizeof checksum;
    std::string piece(PieceBytes, '\0');
    std::string head(Magic.size(), '\0');
    if (std::fread(head.data(), 1, head.size(), file) != head.size() || head != Magic) {
        return std::nullopt;
    }
    // One pass: the body is hashed as it is read, and what was read is
    // taken only when the checksum at the end matches. What the pieces
    // describe is checked as it is read (counts within what is left, each
    // value plausible), so a garbled file costs no more than a whole one.
    uint64_t hash = ContentHash(head);
    uint64_t left = body - Magic.size();
    SummaryFileReader in({}, left, [&]() -> std::string_view {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(PieceBytes, left));
        const size_t got = wanted == 0 ? 0 : std::fread(piece.data(), 1, wanted, file);
        left -= got;
        hash = ContentHash(std::string_view(piece.data(), got), hash);
        return std::string_view(piece.data(), got);
    });
    std::optional<Decoded> decoded = DecodeBody(in, key, clock);
    if (!decoded || left != 0 || std::fread(&checksum, 1, sizeof checksum, file) != sizeof checksum
        || checksum != hash) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::DecodeBody(SummaryFileReader& in, const Key& key,
                                                                      const LocalClock& clock)
{
    uint32_t format = 0;
    std::string version;
    Key written;
    Decoded decoded;
    decoded.summary = std::make_unique<BlockSummary>(clock);
    BlockSummary& summary = *decoded.summary;
    if (!in.Get(format) || format != FormatVersion || !in.GetText(version, LongestText) || version != ProgramVersion
        || !in.Get(written) || !(written == key)) {
        return std::nullopt;
    }
    LogPoint& point = decoded.point;
    point.device = key.device;
    point.inode = key.inode;
    if (!in.Get(point.length) || !in.Get(point.headHash) || !in.Get(point.checkFrom) || !in.Get(point.tailHash)
        || point.checkFrom > point.length) {
        return std::nullopt;
    }
    summary.covered_ = point.length;

    TenMinuteAverager::State averager;
    if (!GetAverager(in, averager) || !summary.averager_.Restore(averager)) {
        return std::nullopt;
    }

    auto& place = summary.place_;
    bool haveProblem = false;
    BadLine problem;
    if (!in.GetBool(place.haveBase) || !in.Get(place.base) || !in.Get(place.lastInstant) || !in.Get(place.lastTime)
        || !in.Get(place.lastWindowTime) || !in.GetBool(place.haveWindow) || !in.GetBool(summary.afterCr_)
        || !in.Get(summary.lines_) || !in.Get(summary.undated_) || !in.Get(summary.firstUndated_)
        || !in.GetBool(haveProblem) || !in.Get(problem.line) || !in.GetText(problem.reason, LongestText)
        || (!haveProblem && (problem.line != 0 || !problem.reason.empty())) || !Plausible(place.base)
        || !(place.lastInstant == BlockSummary::NoInstant || Plausible(place.lastInstant)) || !Plausible(place.lastTime)
        || !Plausible(place.lastWindowTime)) {
        return std::nullopt;
    }
    if (haveProblem) {
        summary.problem_ = std::move(problem);
    }

    // What the views rely on is checked too: blocks in the log's order and
    // within what it covers, each a possible one.
    uint64_t count = 0;
    if (!in.GetCount(count, BlockBytes)) {
        return std::nullopt;
    }
    summary.blocks_.resize(static_cast<size_t>(count));
    for (size_t b = 0; b < summary.blocks_.size(); ++b) {
        BlockSummary::Block& block = summary.blocks_[b];
        uint32_t count32 = 0;  // four bytes in the file, two in memory
        if (!in.Get(block.offset) || !in.Get(block.firstTime) || !in.Get(block.lastTime) || !in.Get(block.instantBefore)
            || !in.Get(block.sum) || !in.Get(count32) || !in.Get(block.first) || !in.Get(block.last)
            || !in.Get(block.min) || !in.Get(block.max) || !in.GetBool(block.startsStroke)) {
            return std::nullopt;
        }
        if (count32 == 0 || count32 > BlockSummary::LargestBlock) {
            return std::nullopt;
        }
        block.count = static_cast<uint16_t>(count32);
        const BlockSummary::Block* before = b > 0 ? &summary.blocks_[b - 1] : nullptr;
        if (block.offset >= summary.covered_ || block.firstTime > block.lastTime || block.min > block.max
            || !Plausible(block.firstTime) || !Plausible(block.lastTime)
            || !(block.instantBefore == BlockSummary::NoInstant || Plausible(block.instantBefore))
            || std::abs(int64_t{block.sum}) > int64_t{block.count} * (INT16_MAX + 1)
            || (before && (block.offset <= before->offset || block.firstTime < before->lastTime))) {
            return std::nullopt;
        }
        summary.readingCount_ += block.count;
    }
    if (!in.GetCount(count, AverageBytes)) {
        return std::nullopt;
    }
    BlockSummary::AverageSeries& averages = *summary.averages_;
    averages.Reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        BlockSummary::Average average;
        if (!in.Get(average.time) || !in.Get(average.value) || !in.GetBool(average.startsStroke)
            || !Plausible(average.time) || (i == 0 && !average.startsStroke)) {
            return std::nullopt;  // the first average starts the first stroke
        }
        averages.Append(average.time, average.value, average.startsStroke);
    }
    averages.Commit();
    summary.averageCount_ = averages.Size();
    // The blocks end where the placement stands.
    if (!in.AtEnd()
        || (!summary.blocks_.empty() && (!place.haveBase || place.lastTime != summary.blocks_.back().lastTime))) {
        return std::nullopt;
    }
    return decoded;
}
