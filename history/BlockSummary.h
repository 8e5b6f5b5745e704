#pragma once

#include "BadLine.h"
#include "LocalClock.h"
#include "ReadingGap.h"
#include "RecordSink.h"
#include "StampReader.h"
#include "TenMinuteAverager.h"
#include "TimeSeries.h"
#include "WindowSink.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BlockSummaryFile;

// The log summed up block by block, as a view needs it to draw any span
// without holding its readings: per block of readings (at most half an hour
// of them, never across a gap) their first, last, lowest and highest value,
// their sum and count, and the byte in the log where the block's first line
// starts, so that a span shown close up is read from there and no further;
// and every ten-minute average, the very averages of the report (its parser
// and averager). It grows from the log's new whole lines only: everything
// the next lines need (the averager's state among it) is kept, so a summary
// saved to disk goes on from where it stopped, and what was saved need not
// be held (Seal): it is read back a page at a time when asked for, so that a
// program that follows a log of any age holds about the same. Display-free:
// any program that shows the log (the chart, the web page) can use it.
//
// Times are seconds after the first reading's instant, as the views' series
// have them: a clock set back holds its readings at the last time reached
// and starts a new stroke, and so does a step of more than LongestStep
// seconds. 64 bits, so dates up to the year 9999 lie where they are.
class BlockSummary : private RecordSink, private WindowSink {
public:
    // As the chart draws the readings (ReadingGap).
    static constexpr int64_t LongestStep = ReadingGap::LongestStep;
    static constexpr int64_t WindowLength = ReadingGap::WindowLength;
    // A block covers at most this stretch: half an hour is about 170 readings
    // to parse when a span is read close up, and 48 bytes in memory (41 in
    // the kept file: 7 MB for ten years of log) while not sealed.
    static constexpr int64_t BlockSeconds = 30 * 60;
    // And at most this many readings, for a clock that stands still.
    static constexpr uint16_t LargestBlock = 4096;
    // Marks a block that holds the log's first reading: none came before it.
    static constexpr int64_t NoInstant = std::numeric_limits<int64_t>::min();

    // The averages as a chart draws them (a LogTimeline's AverageSeries).
    using AverageSeries = TimeSeries<double, double>;

    struct Block {
        uint64_t offset = 0;                // the byte its first line starts at
        int64_t firstTime = 0;              // its first reading's time
        int64_t lastTime = 0;               // its last reading's time
        int64_t instantBefore = NoInstant;  // the instant of the reading before it, the clock not held
        int32_t sum = 0;
        uint16_t count = 0;  // at most LargestBlock: 48 bytes a block, not 56
        int16_t first = 0;
        int16_t last = 0;
        int16_t min = 0;
        int16_t max = 0;
        bool startsStroke = true;  // its first reading is not joined to the one before

        bool operator==(const Block&) const = default;
    };

    struct Average {
        int64_t time = 0;  // the window's first reading
        double value = 0.0;
        bool startsStroke = true;

        bool operator==(const Average&) const = default;
    };

    struct Reading {
        int64_t time = 0;
        int16_t value = 0;
        bool startsStroke = false;

        bool operator==(const Reading&) const = default;
    };

    // The log's end as a chart shows it beyond the whole lines summed up: a
    // last line still being written, the windows still open, a bad last line.
    struct Ending {
        std::vector<Reading> readings;
        std::vector<Average> averages;  // after Averages()
        std::optional<BadLine> problem;
        uint64_t lines = 0;  // with the last line
        uint64_t undatedLines = 0;
        uint64_t firstUndatedLine = 0;
    };

    explicit BlockSummary(LocalClock clock = LocalClock());
    // The averager reports to this summary.
    BlockSummary(const BlockSummary&) = delete;
    BlockSummary& operator=(const BlockSummary&) = delete;

    // The log's bytes from Covered() on: takes their whole lines (a last
    // line that has no line break yet waits) and returns how many bytes it
    // took. After a bad line, the rest of the log is taken and not read.
    uint64_t Append(std::string_view bytes);
    // The bytes from the log's start that the summary holds.
    uint64_t Covered() const { return covered_; }
    // Room for the blocks and averages of a log of that many bytes, taken at
    // once: grown step by step, they would briefly hold their old and new
    // room together. Room not yet written costs no memory.
    void ReserveForBytes(uint64_t bytes);

    // The part of a summary kept on disk and no longer held: blocks
    // [0, BlockCount()) and averages [0, AverageCount()), read back a page
    // at a time when asked for. A summary that holds a sealed part is used
    // by one thread at a time.
    class Sealed {
    public:
        static constexpr size_t PageBlocks = 512;     // 24 kB as written, some ten days of log
        static constexpr size_t PageAverages = 2048;  // 35 kB, some two weeks

        virtual ~Sealed() = default;
        virtual size_t BlockCount() const = 0;
        virtual size_t AverageCount() const = 0;
        // Page p: PageBlocks blocks from p * PageBlocks on, fewer in the last.
        // Throws when its bytes are not those written.
        virtual std::vector<Block> BlockPage(size_t page) const = 0;
        virtual std::vector<Average> AveragePage(size_t page) const = 0;
        // The last block's lastTime in page p, to find a time without
        // reading the pages.
        virtual int64_t BlockPageEnd(size_t page) const = 0;
    };

    size_t BlockCount() const { return SealedBlocks() + blocks_.size(); }
    // Block b (< BlockCount()): held, or read from the sealed part's page.
    Block BlockNumber(size_t b) const;
    Block LastBlock() const { return BlockNumber(BlockCount() - 1); }
    // visit(block) for blocks [first, end), in order, a page at a time.
    template <typename Visit>
    void EachBlock(size_t first, size_t end, const Visit& visit) const
    {
        end = std::min(end, BlockCount());
        for (size_t b = first; b < end && b < SealedBlocks(); ++b) {
            visit(SealedBlock(b));
        }
        for (size_t b = std::max(first, SealedBlocks()); b < end; ++b) {
            visit(blocks_[b - SealedBlocks()]);
        }
    }
    // Every block, copied out (the sealed ones read back).
    std::vector<Block> Blocks() const;
    size_t AverageCount() const { return SealedAverages() + averages_.size(); }
    // visit(average) for every ten-minute average of the whole lines, in order.
    template <typename Visit>
    void EachAverage(const Visit& visit) const
    {
        for (size_t page = 0; page * Sealed::PageAverages < SealedAverages(); ++page) {
            for (const Average& average : AveragePage(page)) {
                visit(average);
            }
        }
        for (const Average& average : averages_) {
            visit(average);
        }
    }
    // The last of them (AverageCount() > 0).
    Average LastAverage() const;
    // Every ten-minute average of the whole lines, copied out.
    std::vector<Average> Averages() const;
    // The summary's averages followed by those of ending, as the one series
    // a chart draws: held once, by the summary and every chart's log that
    // shares it, and made on the first call only (a program that answers
    // from EachAverage never holds them). The summary's next Append takes
    // ending's averages back before it adds its own, so a shared series
    // always holds the summary's averages, and ending's until then.
    std::shared_ptr<const AverageSeries> AveragesWith(const Ending& ending) const;
    // The first reading's instant, seconds since the epoch (UTC).
    int64_t Base() const { return place_.base; }
    bool Empty() const { return BlockCount() == 0; }
    // Lets go of what sealed holds: blocks [0, sealed->BlockCount()) and
    // averages [0, sealed->AverageCount()), written where sealed reads them
    // (the summary's kept file). Only the last block is still growing: at
    // most every block but the last and every average are sealed.
    void Seal(std::shared_ptr<const Sealed> sealed);
    // Lets go of where the sealed part is read from (the kept file closed),
    // for a summary found broken whose kept file is to go: the sealed
    // blocks and averages are still counted and found by time, and the page
    // last read still answers; any other page reads as broken.
    void LetGoOfSealed();
    // How many of the blocks and averages are sealed.
    size_t SealedBlocks() const { return sealed_ ? sealed_->BlockCount() : 0; }
    size_t SealedAverages() const { return sealed_ ? sealed_->AverageCount() : 0; }
    // A sealed page could not be read as it was written (its read threw):
    // what the summary says is no longer whole.
    bool Broken() const { return broken_; }
    // Readings summed over all blocks.
    uint64_t ReadingCount() const { return readingCount_; }
    const std::optional<BadLine>& StoppedAt() const { return problem_; }
    uint64_t Lines() const { return lines_; }
    uint64_t UndatedLines() const { return undated_; }
    uint64_t FirstUndatedLine() const { return firstUndated_; }

    // The first block that ends at or after time (BlockCount() if none).
    size_t BlockAt(int64_t time) const;
    // The byte where the lines of blocks [first, end) end.
    uint64_t EndOffset(size_t end) const;
    // Every reading of blocks [first, end), read from bytes: the log from
    // BlockNumber(first).offset to at least EndOffset(end), as read from the
    // file. Fewer when the bytes are not the log the summary was made from.
    std::vector<Reading> ReadingsOf(size_t first, size_t end, std::string_view bytes) const;

    // The end, given the log's bytes after Covered(): a line with no line
    // break yet, if any.
    Ending EndingWith(std::string_view rest) const;

    size_t MemoryBytes() const;

private:
    friend class BlockSummaryFile;

    // Where readings go on the time axis; a held clock and strokes.
    struct Placement {
        bool haveBase = false;
        int64_t base = 0;
        int64_t lastInstant = NoInstant;
        int64_t lastTime = 0;
        int64_t lastWindowTime = 0;
        bool haveWindow = false;

        // A reading's time, and whether it starts a stroke.
        std::pair<int64_t, bool> Place(LocalClock& clock, int64_t local);
        // A window's, when it has a date.
        std::optional<Average> PlaceWindow(LocalClock& clock, const WindowAverage& window);
    };

    void Records(std::span<const LogRecord> records) override;
    void WindowClosed(const WindowAverage& window) override;
    uint64_t TakeLines(std::string_view bytes);
    void AddReading(uint64_t offset, int64_t time, int64_t instantBefore, int16_t value, bool startsStroke);
    const Block& SealedBlock(size_t b) const;
    std::vector<Average> AveragePage(size_t page) const;

    LocalClock clock_;
    TenMinuteAverager averager_;
    StampReader stamps_;
    Placement place_;
    // Those after the sealed ones.
    std::vector<Block> blocks_;
    std::vector<Average> averages_;
    std::shared_ptr<const Sealed> sealed_;
    // The sealed page last read.
    mutable size_t pageNumber_ = SIZE_MAX;
    mutable std::vector<Block> page_;
    mutable bool broken_ = false;
    // What AveragesWith made: the summary's first shownCount_ averages, then
    // the last ending's.
    mutable std::shared_ptr<AverageSeries> shown_;
    mutable size_t shownCount_ = 0;
    uint64_t readingCount_ = 0;
    uint64_t covered_ = 0;
    // The last line taken ended in CR: an LF that follows is its line end.
    bool afterCr_ = false;
    uint64_t lines_ = 0;
    uint64_t undated_ = 0;
    uint64_t firstUndated_ = 0;
    std::optional<BadLine> problem_;
    // While Append runs: where the bytes handed to the parser start.
    const char* pieceStart_ = nullptr;
    uint64_t pieceOffset_ = 0;
};
