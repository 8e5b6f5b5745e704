/*
 * Turns a block summary into bytes and back without holding all of its pages at once. EncodeTo
 * sends fields through Writer, which hashes them as they pass, and notes one hash per page for the
 * index it writes after the pages. Decode and DecodeFile differ only in the ReadAt they supply;
 * DecodeIndex does the checking for both and passes the ReadAt on to KeptPages, which fetches and
 * verifies pages on demand. The Put and Get functions mirror each other field by field, so a
 * change to one side needs the same change on the other, in the byte sizes and in FormatVersion.
 */
#include "BlockSummaryFile.h"

#include "ContentHash.h"
#include "LogOs.h"
#include "ProgramVersion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

constexpr std::string_view Magic = "tervalo block summary\n";
// A problem's text is a line of the report's own: far shorter than this.
constexpr uint64_t LongestText = 4096;

// Writes through a sink in pieces, so that a long summary is never held as
// bytes whole, and hashes what it writes.
class Writer {
public:
    // Keeps a reference to the sink, not a copy, so the sink must outlive the writer.
    explicit Writer(const BlockSummaryFile::Sink& sink) : sink_(sink) {}

    // Writes the value's bytes as they lie in memory, so the width of T is its width in the file:
    // changing a member's type changes the format.
    template <typename T>
    void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    // The length goes first as eight bytes, so that GetText can check it before it makes room for
    // the text.
    void PutText(std::string_view text)
    {
        Put(static_cast<uint64_t>(text.size()));
        Append(text);
    }
    // The hash is carried from one call to the next, so its result must not depend on how the
    // bytes were split: DecodeIndex hashes the same head and index in one go and expects the same
    // number.
    void Append(std::string_view bytes)
    {
        hash_ = ContentHash(bytes, hash_);
        buffer_.append(bytes);
        if (buffer_.size() >= PieceBytes) {
            Flush();
        }
    }
    // The hash of what was written since the last call (or the start), and
    // a new one from seed on.
    uint64_t TakeHash(uint64_t seed = ContentHashStart)
    {
        const uint64_t hash = hash_;
        hash_ = seed;
        return hash;
    }
    // The offset in the file of the next byte to be written: bytes still in the buffer count too,
    // or the index would be said to start too early.
    uint64_t Written() const { return written_ + buffer_.size(); }
    // The rest out; false when the sink refused a piece.
    bool Finish()
    {
        Flush();
        return ok_;
    }

private:
    static constexpr size_t PieceBytes = 64 * 1024;

    // After a refused piece the sink is not called again, but the buffer is still emptied and
    // counted, so memory stays bounded while the encoder runs on to Finish.
    void Flush()
    {
        ok_ = ok_ && sink_(buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }

    const BlockSummaryFile::Sink& sink_;
    std::string buffer_;
    uint64_t hash_ = ContentHashStart;
    uint64_t written_ = 0;
    bool ok_ = true;
};

// Reads from the bytes given, total of them.
class SummaryFileReader {
public:
    SummaryFileReader(std::string_view bytes, uint64_t total) : window_(bytes), remaining_(total) {}

    template <typename T>
    bool Get(T& value)
    {
        // Holds for the type, not for its values: a bool goes through GetBool instead, since a
        // byte other than 0 or 1 copied into a bool would be undefined behaviour.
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
        // The length is checked against both limits before the resize, so a garbled one cannot ask
        // for a huge allocation.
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
    // Copies exactly size bytes or fails. On failure out may be partly filled, so callers drop the
    // whole result.
    bool Take(char* out, size_t size)
    {
        if (remaining_ < size) {
            return false;
        }
        while (size > 0) {
            if (window_.empty()) {
                return false;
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
};

void PutBool(Writer& out, bool value)
{
    out.Put(static_cast<uint8_t>(value ? 1 : 0));
}

// The local time is written even when there is none, as 0, which keeps a stamp's length fixed.
// GetStamp refuses a nonzero value without the flag, so an absent time has one form only.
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
    // The operands run left to right and stop at the first failure, so their order is the order of
    // the fields in the file.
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
    // Stamps and flags take their own functions, because a stamp holds an optional whose layout in
    // memory is no file format, and a flag must be exactly 0 or 1. Other fields go out as raw
    // bytes.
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

// The visit has no way to stop early, so once a field fails the flag makes the remaining calls do
// nothing. The state is then only partly filled and must not be used.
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
// That is 17 bytes for an average, as a block comes to 49. Page offsets and the length check in
// DecodeIndex are computed from these two, so they must equal what PutAverage and PutBlock really
// write.
constexpr size_t AverageBytes = 8 + 8 + 1;
// The trailer: where the index starts, and the hash of the head and index.
constexpr size_t TrailerBytes = 8 + 8;
// More pages than this are no log's: a billion blocks.
constexpr uint64_t MostPages = uint64_t{1} << 21;

void PutBlock(Writer& out, const BlockSummary::Block& block)
{
    out.Put(block.offset);
    out.Put(block.firstTime);
    out.Put(block.lastTime);
    out.Put(block.instantBefore);
    out.Put(block.sum);
    // Widened to four bytes here; GetBlock reads it back as four and narrows it after its range
    // check.
    out.Put(uint32_t{block.count});
    out.Put(block.first);
    out.Put(block.last);
    out.Put(block.min);
    out.Put(block.max);
    PutBool(out, block.startsStroke);
}

// One block, a possible one: after before (if any), within covered.
bool GetBlock(SummaryFileReader& in, BlockSummary::Block& block, const BlockSummary::Block* before, uint64_t covered)
{
    uint32_t count = 0;  // four bytes in the file, two in memory
    if (!in.Get(block.offset) || !in.Get(block.firstTime) || !in.Get(block.lastTime) || !in.Get(block.instantBefore)
        || !in.Get(block.sum) || !in.Get(count) || !in.Get(block.first) || !in.Get(block.last) || !in.Get(block.min)
        || !in.Get(block.max) || !in.GetBool(block.startsStroke)) {
        return false;
    }
    // Checked while still wide: narrowed first, a count of 65537 would become 1 and pass.
    if (count == 0 || count > BlockSummary::LargestBlock) {
        return false;
    }
    block.count = static_cast<uint16_t>(count);
    // The sum must be reachable with count 16-bit readings, each at most 32768 in size: three
    // readings allow up to 98304 either way. Offsets must rise strictly from block to block, while
    // a block may start at the very second the one before it ended. NoInstant is let through by
    // name, as it need not be a plausible time.
    return block.offset < covered && block.firstTime <= block.lastTime && block.min <= block.max
           && Plausible(block.firstTime) && Plausible(block.lastTime)
           && (block.instantBefore == BlockSummary::NoInstant || Plausible(block.instantBefore))
           && std::abs(int64_t{block.sum}) <= int64_t{block.count} * (INT16_MAX + 1)
           && !(before && (block.offset <= before->offset || block.firstTime < before->lastTime));
}

void PutAverage(Writer& out, const BlockSummary::Average& average)
{
    out.Put(average.time);
    out.Put(average.value);
    PutBool(out, average.startsStroke);
}

// Times are checked one by one for plausibility; first is to be true only for the very first
// average of the summary, not of each page.
bool GetAverage(SummaryFileReader& in, BlockSummary::Average& average, bool first)
{
    // The first average starts the first stroke.
    return in.Get(average.time) && in.Get(average.value) && in.GetBool(average.startsStroke) && Plausible(average.time)
           && (!first || average.startsStroke);
}

// The sealed blocks and averages of a kept file, read a page at a time and
// checked against the hash the index holds for the page.
class KeptPages : public BlockSummary::Sealed {
public:
    // Where the pages lie and what they must hash to, taken from the index. The blocks start at
    // blocksAt and the averages follow them directly, so the averages' place is computed, not
    // stored. The vectors have one entry per page.
    struct Layout {
        uint64_t blocksAt = 0;
        uint64_t blocks = 0;
        uint64_t averages = 0;
        uint64_t covered = 0;
        std::vector<uint64_t> blockHashes;
        std::vector<int64_t> blockEnds;
        std::vector<uint64_t> averageHashes;
    };

    KeptPages(BlockSummaryFile::ReadAt read, Layout layout) : read_(std::move(read)), layout_(std::move(layout)) {}

    size_t BlockCount() const override { return static_cast<size_t>(layout_.blocks); }
    size_t AverageCount() const override { return static_cast<size_t>(layout_.averages); }
    // The time of the page's last block, answered from the index without reading the page.
    int64_t BlockPageEnd(size_t page) const override { return layout_.blockEnds[page]; }

    std::vector<BlockSummary::Block> BlockPage(size_t page) const override
    {
        // The page must exist: past the last one, the subtraction below would wrap. The last page
        // may be short: were a page 100 blocks, page 2 of 250 blocks would start at block 200 and
        // hold 50.
        const uint64_t first = page * PageBlocks;
        const uint64_t count = std::min<uint64_t>(PageBlocks, layout_.blocks - first);
        std::string bytes;
        Read(layout_.blocksAt + first * BlockBytes, count * BlockBytes, layout_.blockHashes[page], bytes);
        SummaryFileReader in(bytes, bytes.size());
        std::vector<BlockSummary::Block> blocks(static_cast<size_t>(count));
        for (size_t b = 0; b < blocks.size(); ++b) {
            // Each block is compared with its neighbour in the same page; the page's first has
            // none there.
            if (!GetBlock(in, blocks[b], b > 0 ? &blocks[b - 1] : nullptr, layout_.covered)) {
                throw std::runtime_error("the kept summary's blocks cannot be read");
            }
        }
        return blocks;
    }

    std::vector<BlockSummary::Average> AveragePage(size_t page) const override
    {
        const uint64_t first = page * PageAverages;
        const uint64_t count = std::min<uint64_t>(PageAverages, layout_.averages - first);
        std::string bytes;
        Read(layout_.blocksAt + layout_.blocks * BlockBytes + first * AverageBytes, count * AverageBytes,
             layout_.averageHashes[page], bytes);
        SummaryFileReader in(bytes, bytes.size());
        std::vector<BlockSummary::Average> averages(static_cast<size_t>(count));
        for (size_t i = 0; i < averages.size(); ++i) {
            // Only index 0 of page 0 gives true here, so a later page may well begin in the middle
            // of a stroke.
            if (!GetAverage(in, averages[i], first + i == 0)) {
                throw std::runtime_error("the kept summary's averages cannot be read");
            }
        }
        return averages;
    }

private:
    // The one way to a page's bytes: a failed read, a short one and a wrong hash all throw, so
    // callers parse only bytes that match the index.
    void Read(uint64_t at, uint64_t size, uint64_t hash, std::string& bytes) const
    {
        if (!read_(at, static_cast<size_t>(size), bytes) || bytes.size() != size || ContentHash(bytes) != hash) {
            throw std::runtime_error("the kept summary changed on disk");
        }
    }

    BlockSummaryFile::ReadAt read_;
    Layout layout_;
};

// A file's bytes read at their offset, from a descriptor of its own: a kept
// file replaced by a later one is still read as it was.
class FileBytes {
public:
    // Takes ownership of the descriptor, which the destructor closes; a copy would close it twice,
    // hence no copying.
    explicit FileBytes(int file) : file_(file) {}
    ~FileBytes() { templog::os::Close(file_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool Read(uint64_t at, size_t size, std::string& bytes) const
    {
        bytes.resize(size);
        size_t done = 0;
        while (done < size) {
            int error = 0;
            const int64_t got = templog::os::ReadAt(file_, bytes.data() + done, size - done, at + done, error);
            // A read may return fewer bytes than asked for, so the loop goes on from where it
            // stopped. Zero means the file ended before size bytes were there, which counts as
            // failure like an error does.
            if (got <= 0) {
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    int file_;
};

}  // namespace

std::string BlockSummaryFile::Encode(const BlockSummary& summary, const Key& key, const LogPoint& point)
{
    std::string bytes;
    // This sink refuses nothing, so the result of EncodeTo needs no check.
    EncodeTo(summary, key, point, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

bool BlockSummaryFile::EncodeTo(const BlockSummary& summary, const Key& key, const LogPoint& point, const Sink& sink)
{
    Writer out(sink);
    // From here to the key is the head. Its hash is taken before the first page, since pages are
    // hashed on their own and the head's hash is needed again for the index.
    out.Append(Magic);
    out.Put(FormatVersion);
    out.PutText(ProgramVersion);
    out.Put(key);
    const uint64_t headHash = out.TakeHash();

    // Every block but the last, which may still grow, and every average, in
    // pages each with its own hash.
    const size_t sealedBlocks = summary.BlockCount() - std::min<size_t>(summary.BlockCount(), 1);
    std::vector<uint64_t> blockHashes;
    std::vector<int64_t> blockEnds;
    size_t b = 0;
    summary.EachBlock(0, sealedBlocks, [&](const BlockSummary::Block& block) {
        PutBlock(out, block);
        // A page closes when full or at the last sealed block; without the second test a partly
        // filled last page would get no hash. With no sealed blocks the callback never runs and
        // both lists stay empty.
        if (++b % BlockSummary::Sealed::PageBlocks == 0 || b == sealedBlocks) {
            blockHashes.push_back(out.TakeHash());
            blockEnds.push_back(block.lastTime);
        }
    });
    std::vector<uint64_t> averageHashes;
    size_t a = 0;
    summary.EachAverage([&](const BlockSummary::Average& average) {
        PutAverage(out, average);
        if (++a % BlockSummary::Sealed::PageAverages == 0 || a == summary.AverageCount()) {
            averageHashes.push_back(out.TakeHash());
        }
    });
    // Must be noted before the first index field is put, as this is the offset the trailer gives.
    const uint64_t indexAt = out.Written();
    // Carries on from the head's hash, so the final checksum covers head and index but not the
    // pages. A start can then verify what it reads without touching a page.
    out.TakeHash(headHash);

    out.Put(summary.covered_);  // where point was noted
    out.Put(point.headHash);
    out.Put(point.checkFrom);
    out.Put(point.tailHash);
    PutAverager(out, summary.averager_.Saved());
    // From here to the last block the order is that of the reads in DecodeIndex.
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
    out.Put(summary.readingCount_);
    out.Put(static_cast<uint64_t>(sealedBlocks));
    out.Put(static_cast<uint64_t>(summary.AverageCount()));
    for (size_t page = 0; page < blockHashes.size(); ++page) {
        out.Put(blockHashes[page]);
        out.Put(blockEnds[page]);
    }
    for (const uint64_t hash : averageHashes) {
        out.Put(hash);
    }
    // The last block lies in the index, so a start has it at once and can go on adding to it.
    PutBool(out, summary.BlockCount() > 0);
    if (summary.BlockCount() > 0) {
        PutBlock(out, summary.LastBlock());
    }
    // Taken before the trailer is put, so the trailer's own 16 bytes are not part of it.
    const uint64_t checksum = out.TakeHash();
    out.Put(indexAt);
    out.Put(checksum);
    return out.Finish();
}

std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::Decode(std::string_view bytes, const Key& key,
                                                                  const LocalClock& clock)
{
    // The reader below may live on in the summary's sealed pages, long after the caller's bytes
    // are gone, so it shares ownership of a copy.
    auto kept = std::make_shared<const std::string>(bytes);
    return DecodeIndex(
        [kept](uint64_t at, size_t size, std::string& out) {
            // Testing at first keeps the subtraction from wrapping.
            if (at > kept->size() || size > kept->size() - at) {
                return false;
            }
            out.assign(*kept, static_cast<size_t>(at), size);
            return true;
        },
        bytes.size(), key, clock);
}

std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::DecodeFile(const std::string& path, const Key& key,
                                                                      const LocalClock& clock)
{
    int error = 0;
    const int descriptor = templog::os::Open(path, templog::os::OpenMode{}, error);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // Owned before the status is checked, so the early return below closes the descriptor too.
    // After that the reader's copies keep it open, for as long as a summary has pages to read
    // through it.
    auto file = std::make_shared<FileBytes>(descriptor);
    templog::os::FileStatus status;
    if (templog::os::Status(descriptor, status) != 0 || !status.regular) {
        return std::nullopt;
    }
    return DecodeIndex([file](uint64_t at, size_t size, std::string& bytes) { return file->Read(at, size, bytes); },
                       status.size, key, clock);
}

bool BlockSummaryFile::SealFrom(BlockSummary& summary, const std::string& path, const Key& key, const LocalClock& clock)
{
    // Reads the file back rather than relying on the write having worked. The pages are taken over
    // only if the bytes covered and both counts agree. A summary with no averages and at most one
    // block has nothing sealed, so it gives false.
    const std::optional<Decoded> written = DecodeFile(path, key, clock);
    if (!written || written->summary->Covered() != summary.Covered()
        || written->summary->BlockCount() != summary.BlockCount()
        || written->summary->AverageCount() != summary.AverageCount() || !written->summary->sealed_) {
        return false;
    }
    summary.Seal(written->summary->sealed_);
    return true;
}

// Reads the head, the trailer and the index only: the pages are read when a
// view asks for them.
std::optional<BlockSummaryFile::Decoded> BlockSummaryFile::DecodeIndex(const ReadAt& read, uint64_t size,
                                                                       const Key& key, const LocalClock& clock)
{
    std::string head;
    // 22 bytes of magic, 4 of format and 8 of version length make 34; with the trailer, a file
    // under 50 bytes is turned down before any read.
    const size_t headBytes = Magic.size() + sizeof(uint32_t) + sizeof(uint64_t);
    if (size < headBytes + TrailerBytes || !read(0, headBytes, head) || head.size() != headBytes
        || std::string_view(head).substr(0, Magic.size()) != Magic) {
        return std::nullopt;
    }
    uint32_t format = 0;
    uint64_t versionLength = 0;
    std::memcpy(&format, head.data() + Magic.size(), sizeof format);
    std::memcpy(&versionLength, head.data() + Magic.size() + sizeof format, sizeof versionLength);
    // The length is bounded before it enters the sum below, so that sum cannot overflow. The
    // format comes first, as the rest of the layout depends on it.
    if (format != FormatVersion || versionLength > LongestText) {
        return std::nullopt;
    }
    std::string rest;
    // With a version text of 5 bytes, 34 + 5 + 24 for the key puts the first page at 63.
    const uint64_t headEnd = headBytes + versionLength + sizeof(Key);
    std::string trailer;
    if (headEnd + TrailerBytes > size || !read(headBytes, static_cast<size_t>(headEnd - headBytes), rest)
        || !read(size - TrailerBytes, TrailerBytes, trailer) || trailer.size() != TrailerBytes) {
        return std::nullopt;
    }
    // The head is put together again whole, because its hash is the seed for the index's checksum.
    head += rest;
    Key written;
    std::memcpy(&written, head.data() + headBytes + versionLength, sizeof written);
    // A different program version or key ends it here: nothing is converted, and the caller gets
    // no summary.
    if (std::string_view(head).substr(headBytes, static_cast<size_t>(versionLength)) != ProgramVersion
        || !(written == key)) {
        return std::nullopt;
    }
    uint64_t indexAt = 0;
    uint64_t checksum = 0;
    std::memcpy(&indexAt, trailer.data(), sizeof indexAt);
    std::memcpy(&checksum, trailer.data() + sizeof indexAt, sizeof checksum);
    std::string index;
    // Both bounds come before the read, so the length of the index cannot wrap below zero. Nothing
    // in the index is parsed until its checksum has matched.
    if (indexAt < headEnd || indexAt > size - TrailerBytes
        || !read(indexAt, static_cast<size_t>(size - TrailerBytes - indexAt), index)
        || ContentHash(index, ContentHash(head)) != checksum) {
        return std::nullopt;
    }

    SummaryFileReader in(index, index.size());
    Decoded decoded;
    decoded.summary = std::make_unique<BlockSummary>(clock);
    BlockSummary& summary = *decoded.summary;
    LogPoint& point = decoded.point;
    point.device = key.device;
    point.inode = key.inode;
    if (!in.Get(point.length) || !in.Get(point.headHash) || !in.Get(point.checkFrom) || !in.Get(point.tailHash)
        || point.checkFrom > point.length) {
        return std::nullopt;
    }
    // The covered length is stored once and serves both as the log point's length and as the
    // summary's.
    summary.covered_ = point.length;

    TenMinuteAverager::State averager;
    if (!GetAverager(in, averager) || !summary.averager_.Restore(averager)) {
        return std::nullopt;
    }

    auto& place = summary.place_;
    bool haveProblem = false;
    BadLine problem;
    // The checksum shows only that the bytes are as written, so the values are tested as well:
    // times must be in the range Plausible allows, with NoInstant as the one exception for
    // lastInstant.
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

    // The pages lie between the head and the index, each as long as its
    // count says.
    KeptPages::Layout layout;
    layout.blocksAt = headEnd;
    layout.covered = summary.covered_;
    // The counts are capped before they are multiplied, so the products cannot overflow. They must
    // then fill the gap between head and index exactly: 2 blocks and 3 averages need 2 * 49 + 3 *
    // 17 = 149 bytes.
    if (!in.Get(summary.readingCount_) || !in.Get(layout.blocks) || !in.Get(layout.averages)
        || summary.readingCount_ > summary.covered_ || layout.blocks > MostPages * BlockSummary::Sealed::PageBlocks
        || layout.averages > MostPages * BlockSummary::Sealed::PageAverages
        || layout.blocks * BlockBytes + layout.averages * AverageBytes != indexAt - headEnd) {
        return std::nullopt;
    }
    // Rounded up, so a partly filled page counts: at 100 to a page, 250 blocks would give 349 /
    // 100 = 3 pages, and none would give 0.
    const uint64_t blockPages =
        (layout.blocks + BlockSummary::Sealed::PageBlocks - 1) / BlockSummary::Sealed::PageBlocks;
    const uint64_t averagePages =
        (layout.averages + BlockSummary::Sealed::PageAverages - 1) / BlockSummary::Sealed::PageAverages;
    for (uint64_t page = 0; page < blockPages; ++page) {
        uint64_t hash = 0;
        int64_t end = 0;
        // Page ends may repeat but not go back, since the blocks are in time order.
        if (!in.Get(hash) || !in.Get(end) || !Plausible(end) || (page > 0 && end < layout.blockEnds.back())) {
            return std::nullopt;
        }
        layout.blockHashes.push_back(hash);
        layout.blockEnds.push_back(end);
    }
    for (uint64_t page = 0; page < averagePages; ++page) {
        uint64_t hash = 0;
        if (!in.Get(hash)) {
            return std::nullopt;
        }
        layout.averageHashes.push_back(hash);
    }
    // EncodeTo holds back exactly one block if there are any, so this flag must agree with the
    // reading count, and sealed blocks without a last one are refused below.
    bool haveLast = false;
    BlockSummary::Block last;
    if (!in.GetBool(haveLast)) {
        return std::nullopt;
    }
    if (haveLast && !GetBlock(in, last, nullptr, summary.covered_)) {
        return std::nullopt;
    }
    // The blocks end where the placement stands, after the sealed ones.
    if (!in.AtEnd() || haveLast != (summary.readingCount_ > 0) || (layout.blocks > 0 && !haveLast)
        || (haveLast
            && (!place.haveBase || place.lastTime != last.lastTime
                || (blockPages > 0 && last.firstTime < layout.blockEnds.back())))) {
        return std::nullopt;
    }
    if (layout.blocks > 0 || layout.averages > 0) {
        // The pages get their own copy of the reader, which keeps the bytes or the open file
        // alive. With nothing sealed the pointer stays null, which SealFrom relies on.
        summary.sealed_ = std::make_shared<KeptPages>(read, std::move(layout));
    }
    if (haveLast) {
        // The only block held in memory after a load; the earlier ones are reached through the
        // sealed pages.
        summary.blocks_.push_back(last);
    }
    return decoded;
}
