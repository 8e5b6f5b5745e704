/*
 * Condenses a temperature log, fed in pieces, into blocks of neighbouring readings and a list of
 * window averages, both timed from the first dated reading. Append passes whole lines to a
 * LogParser; its records come back through Records and are grouped into blocks, while the
 * averager's windows come back through WindowClosed. Both ways share one Placement, which holds
 * the base and the last times. The front of both lists may live in a Sealed part, read page by
 * page, so numbers count the sealed entries first and the vectors hold only what follows. Single
 * readings are not kept: ReadingsOf parses the log's bytes again.
 */
#include "BlockSummary.h"

#include "LogParser.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The report's first run starts from this last accepted value.
constexpr int FirstLastAccepted = 0;

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Rounds down, where C++ division rounds toward zero, so that slots below zero are as wide as the
// others: -7 by 10 gives -1, not 0, and -20 by 10 gives -2. The divisor must be positive.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// A span is read for its readings only: its windows go nowhere.
class NoWindows : public WindowSink {
public:
    void WindowClosed(const WindowAverage&) override {}
};

// A sealed part let go of: its counts and its pages' ends, none of its pages.
class LostPages : public BlockSummary::Sealed {
public:
    explicit LostPages(const Sealed& sealed) : blocks_(sealed.BlockCount()), averages_(sealed.AverageCount())
    {
        // Runs once for a last page that is only partly filled, too.
        for (size_t page = 0; page * PageBlocks < blocks_; ++page) {
            pageEnds_.push_back(sealed.BlockPageEnd(page));
        }
    }

    size_t BlockCount() const override { return blocks_; }
    size_t AverageCount() const override { return averages_; }
    std::vector<BlockSummary::Block> BlockPage(size_t) const override { throw Gone(); }
    std::vector<BlockSummary::Average> AveragePage(size_t) const override { throw Gone(); }
    // Still answered, so BlockAt can find the right page; only opening that page throws.
    int64_t BlockPageEnd(size_t page) const override { return pageEnds_[page]; }

private:
    // Let go of because it no longer read as written.
    static std::runtime_error Gone() { return std::runtime_error("the kept summary changed on disk"); }

    size_t blocks_;
    size_t averages_;
    std::vector<int64_t> pageEnds_;
};

}  // namespace

// The averager gets this object as its window sink: windows it closes arrive in WindowClosed.
BlockSummary::BlockSummary(LocalClock clock) : clock_(std::move(clock)), averager_(FirstLastAccepted, this) {}

// 175,000 blocks of 48 bytes are 8.4 MB; a field that changes the size stops the build here.
static_assert(sizeof(BlockSummary::Block) == 48, "a block's fields packed: ten years hold 175,000 of them");

// Returns how many bytes were taken. An unfinished last line is not among them, so the caller must
// give it again, with what follows it, next time.
uint64_t BlockSummary::Append(std::string_view bytes)
{
    // A series AveragesWith made ends in the summary's averages, those of
    // these lines among them, and no ending's.
    if (shown_) {
        shown_->Truncate(shownCount_);
    }
    const uint64_t taken = TakeLines(bytes);
    if (shown_) {
        // i counts from the first sealed average, averages_ from the first one after them. With
        // 100 sealed and 5 in memory, two new ones have i = 105 and 106 and lie at 5 and 6.
        for (size_t i = shownCount_; i < AverageCount(); ++i) {
            const Average& average = averages_[i - SealedAverages()];
            shown_->Append(average.time, average.value, average.startsStroke);
        }
        shownCount_ = AverageCount();
        shown_->Commit();
    }
    return taken;
}

uint64_t BlockSummary::TakeLines(std::string_view bytes)
{
    const uint64_t start = covered_;
    const uint64_t given = bytes.size();
    // After a bad line nothing more is parsed; bytes are only counted as covered.
    if (problem_) {
        covered_ += given;
        return given;
    }
    // Returns before afterCr_ is cleared, so an empty piece does not forget a CR that still awaits
    // its LF.
    if (bytes.empty()) {
        return 0;
    }
    uint64_t taken = 0;
    // This LF ends no new line; it belongs to the CR that closed the piece before. "a\r" and then
    // "\nb\r\n" are two lines, and the second call takes 1 + 3 bytes.
    if (afterCr_ && bytes.front() == '\n') {
        bytes.remove_prefix(1);
        taken = 1;
    }
    afterCr_ = false;
    const auto lastBreak = std::find_if(bytes.rbegin(), bytes.rend(), IsLineBreak);
    // Length up to and including the last line break: 3 for "ab\ncd", 0 when there is none.
    const auto whole = static_cast<size_t>(bytes.rend() - lastBreak);
    if (whole > 0) {
        // A parser of its own for these lines: it starts at a line, and the
        // LF of a CR LF split from its CR was taken off above.
        auto parser = std::make_unique<LogParser>(averager_, static_cast<RecordSink*>(this));
        // Records turns a line's address into its offset in the log with these two, so they must
        // be set before Feed and hold only while it runs.
        pieceStart_ = bytes.data();
        pieceOffset_ = start + taken;
        const bool read = parser->Feed(bytes.substr(0, whole));
        pieceStart_ = nullptr;
        if (!read) {
            // lines_ has counted the records before the bad line, so that line's number is one
            // more.
            problem_ = BadLine{lines_ + 1, parser->Error()->text};
            covered_ = start + given;
            return given;
        }
        afterCr_ = bytes[whole - 1] == '\r';
        taken += whole;
    }
    covered_ = start + taken;
    return taken;
}

void BlockSummary::Records(std::span<const LogRecord> records)
{
    for (const LogRecord& record : records) {
        // Undated lines count too, since line numbers in messages refer to the log.
        ++lines_;
        const std::optional<int64_t> local = stamps_.Read(record.line);
        if (!local) {
            if (undated_++ == 0) {
                firstUndated_ = lines_;
            }
            continue;
        }
        // Read before Place overwrites it. The block keeps it so that ReadingsOf can resume
        // placing from the same point.
        const int64_t instantBefore = place_.lastInstant;
        const auto [time, startsStroke] = place_.Place(clock_, *local);
        AddReading(pieceOffset_ + static_cast<uint64_t>(record.line - pieceStart_), time, instantBefore,
                   static_cast<int16_t>(record.temperature), startsStroke);
    }
}

// Turns a local stamp into seconds since the base, which the first dated reading sets. The
// previous instant goes to the clock along with the stamp, so readings must be placed in log
// order.
std::pair<int64_t, bool> BlockSummary::Placement::Place(LocalClock& clock, int64_t local)
{
    const int64_t instant = clock.Instant(local, lastInstant);
    if (!haveBase) {
        haveBase = true;
        base = instant;
    }
    const bool startsStroke = lastInstant == NoInstant || ReadingGap::BetweenReadings(lastInstant, instant);
    // Time never runs backwards, which BlockAt's search relies on. After a reading at 600, one
    // whose instant is 300 past the base also gets 600, while lastInstant keeps the real instant
    // for the next gap check.
    lastTime = std::max(instant - base, lastTime);
    lastInstant = instant;
    return {lastTime, startsStroke};
}

void BlockSummary::AddReading(uint64_t offset, int64_t time, int64_t instantBefore, int16_t value, bool startsStroke)
{
    ++readingCount_;
    // When Seal has taken the last block, blocks_ is empty and the next reading opens a new block,
    // even in the same time slot: a sealed block does not grow.
    if (!blocks_.empty() && !startsStroke) {
        Block& block = blocks_.back();
        // A block stays within one slot of BlockSeconds counted from the base. Were that 3600,
        // times 3599 and 3600 would fall into slots 0 and 1 and so into two blocks.
        if (block.count < LargestBlock
            && FloorDivide(block.firstTime, BlockSeconds) == FloorDivide(time, BlockSeconds)) {
            block.lastTime = time;
            block.sum += value;
            ++block.count;
            block.last = value;
            block.min = std::min(block.min, value);
            block.max = std::max(block.max, value);
            return;
        }
    }
    // The fields are filled by position, so their order in Block matters here. With one reading,
    // its value is the sum as well as the last, least and greatest.
    blocks_.push_back({offset, time, time, instantBefore, value, 1, value, value, value, value, startsStroke});
}

void BlockSummary::WindowClosed(const WindowAverage& window)
{
    if (const std::optional<Average> average = place_.PlaceWindow(clock_, window)) {
        averages_.push_back(*average);
    }
}

// Uses the readings' base but its own last time, so placing a window does not disturb how the next
// reading is placed.
std::optional<BlockSummary::Average> BlockSummary::Placement::PlaceWindow(LocalClock& clock,
                                                                          const WindowAverage& window)
{
    const std::optional<int64_t>& local = window.start.local;
    if (!local || !haveBase) {
        return std::nullopt;  // undated: not drawn
    }
    const bool first = !haveWindow;
    // Means something only once a window has been placed; first guards each use.
    const int64_t previous = base + lastWindowTime;
    const int64_t instant = clock.Instant(*local, first ? NoInstant : previous);
    // A window may start before the first reading in it: an instant 180 before the base gives time
    // 0, not -180.
    const int64_t time = std::max(instant - base, first ? int64_t{0} : lastWindowTime);
    const bool startsStroke = first || ReadingGap::BetweenWindows(previous, instant);
    haveWindow = true;
    lastWindowTime = time;
    return Average{time, window.average, startsStroke};
}

BlockSummary::Ending BlockSummary::EndingWith(std::string_view rest) const
{
    // Copies of the averager and of the placement take the rest and finish,
    // as if the log ended there; the summary goes on unchanged.
    class Finish : public RecordSink, public WindowSink {
    public:
        Finish(const BlockSummary& summary, Ending& ending)
            : clock_(summary.clock_),
              place_(summary.place_),
              ending_(ending),
              lines_(summary.lines_),
              undated_(summary.undated_),
              firstUndated_(summary.firstUndated_)
        {
        }
        // Places readings as BlockSummary::Records does, but keeps each one instead of adding it
        // to a block.
        void Records(std::span<const LogRecord> records) override
        {
            for (const LogRecord& record : records) {
                ++lines_;
                if (const std::optional<int64_t> local = stamps_.Read(record.line)) {
                    const auto [time, startsStroke] = place_.Place(clock_, *local);
                    ending_.readings.push_back({time, static_cast<int16_t>(record.temperature), startsStroke});
                } else if (undated_++ == 0) {
                    firstUndated_ = lines_;
                }
            }
        }
        void WindowClosed(const WindowAverage& window) override
        {
            if (const std::optional<Average> average = place_.PlaceWindow(clock_, window)) {
                ending_.averages.push_back(*average);
            }
        }
        void Done()
        {
            ending_.lines = lines_;
            ending_.undatedLines = undated_;
            ending_.firstUndatedLine = firstUndated_;
        }

    private:
        LocalClock clock_;
        StampReader stamps_;
        Placement place_;
        Ending& ending_;
        uint64_t lines_;
        uint64_t undated_;
        uint64_t firstUndated_;
    };
    Ending ending;
    Finish finish(*this, ending);
    TenMinuteAverager open(FirstLastAccepted, &finish);
    // The open window goes on from the saved state, but its average now goes to finish and not to
    // the summary.
    open.Restore(averager_.Saved());
    if (problem_) {
        open.Finish();
    } else {
        // The same split CR LF as in TakeLines; afterCr_ stays set, because these bytes will come
        // again through Append.
        if (afterCr_ && !rest.empty() && rest.front() == '\n') {
            rest.remove_prefix(1);
        }
        auto parser = std::make_unique<LogParser>(open, &finish);
        if (!parser->Feed(rest) || !parser->Finish()) {
            // Fills in ending.lines, which the bad line's number is taken from on the next line.
            finish.Done();
            ending.problem = BadLine{ending.lines + 1, parser->Error()->text};
            open.Finish();
        }
    }
    finish.Done();
    return ending;
}

// The first block that ends at or after time, or BlockCount() when all end before it.
size_t BlockSummary::BlockAt(int64_t time) const
{
    const auto endsBefore = [time](const Block& block) { return block.lastTime < time; };
    // The sealed pages by their last block, then that page's blocks.
    size_t page = 0;
    size_t pages = (SealedBlocks() + Sealed::PageBlocks - 1) / Sealed::PageBlocks;
    // Halves the range by page ends alone, without opening a page. For ends 100, 200, 300 and time
    // 250, page 1 ends too early, so page 2 is left and chosen.
    while (pages > 0) {
        const size_t half = pages / 2;
        if (sealed_->BlockPageEnd(page + half) < time) {
            page += half + 1;
            pages -= half + 1;
        } else {
            pages = half;
        }
    }
    if (page * Sealed::PageBlocks < SealedBlocks()) {
        size_t b = page * Sealed::PageBlocks;
        // Needs no bound: the page's last block is known to end at or after time.
        while (endsBefore(SealedBlock(b))) {
            ++b;
        }
        return b;
    }
    return SealedBlocks()
           + static_cast<size_t>(std::find_if_not(blocks_.begin(), blocks_.end(), endsBefore) - blocks_.begin());
}

// Keeps one page at a time, so the reference holds only until a block of another page is asked
// for; BlockNumber therefore returns a copy.
const BlockSummary::Block& BlockSummary::SealedBlock(size_t b) const
{
    const size_t page = b / Sealed::PageBlocks;
    if (page != pageNumber_) {
        try {
            page_ = sealed_->BlockPage(page);
        } catch (...) {
            // When reading throws, page_ and pageNumber_ still describe the page held before, and
            // broken_ records the failure.
            broken_ = true;
            throw;
        }
        pageNumber_ = page;
    }
    return page_[b % Sealed::PageBlocks];
}

BlockSummary::Block BlockSummary::BlockNumber(size_t b) const
{
    return b < SealedBlocks() ? SealedBlock(b) : blocks_[b - SealedBlocks()];
}

std::vector<BlockSummary::Average> BlockSummary::AveragePage(size_t page) const
{
    try {
        return sealed_->AveragePage(page);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

// There must be at least one average: with none, the subtraction below would wrap around.
BlockSummary::Average BlockSummary::LastAverage() const
{
    if (!averages_.empty()) {
        return averages_.back();
    }
    return AveragePage((SealedAverages() - 1) / Sealed::PageAverages).back();
}

// Drops from memory what the new sealed part holds beyond the old one. With 100 blocks sealed
// before and 120 now, the first 20 in blocks_ go.
void BlockSummary::Seal(std::shared_ptr<const Sealed> sealed)
{
    // Both counts need the old sealed_, so they are taken before it is replaced. The min keeps the
    // unsigned difference at 0 if the new part is the smaller.
    const size_t blocks = sealed->BlockCount() - std::min(sealed->BlockCount(), SealedBlocks());
    const size_t averages = sealed->AverageCount() - std::min(sealed->AverageCount(), SealedAverages());
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(std::min(blocks, blocks_.size())));
    averages_.erase(averages_.begin(),
                    averages_.begin() + static_cast<std::ptrdiff_t>(std::min(averages, averages_.size())));
    blocks_.shrink_to_fit();
    averages_.shrink_to_fit();
    sealed_ = std::move(sealed);
    // The page held came from the old part and may not match the new one.
    pageNumber_ = SIZE_MAX;
    page_.clear();
}

// The counts stay the same, so the numbers of blocks and averages in memory do not shift.
void BlockSummary::LetGoOfSealed()
{
    if (sealed_) {
        sealed_ = std::make_shared<LostPages>(*sealed_);
    }
}

// Where block end starts in the log, which is where the one before it stops. Undated lines between
// two blocks thus belong to the earlier one.
uint64_t BlockSummary::EndOffset(size_t end) const
{
    return end < BlockCount() ? BlockNumber(end).offset : covered_;
}

// bytes must start at the first block's offset and reach at least to EndOffset(end) for all the
// readings to come back.
std::vector<BlockSummary::Reading> BlockSummary::ReadingsOf(size_t first, size_t end, std::string_view bytes) const
{
    std::vector<Reading> readings;
    end = std::min(end, BlockCount());
    if (first >= end) {
        return readings;
    }
    uint64_t wanted = 0;
    EachBlock(first, end, [&wanted](const Block& block) { wanted += block.count; });
    readings.reserve(static_cast<size_t>(wanted));
    // The lines from the block's first on, placed as they were when the
    // summary was made: from the reading before the block.
    class Collect : public RecordSink {
    public:
        Collect(const BlockSummary& summary, size_t first, uint64_t wanted, std::vector<Reading>& readings)
            : clock_(summary.clock_), wanted_(wanted), readings_(readings)
        {
            place_.haveBase = true;
            place_.base = summary.place_.base;
            // The first reading then gets the same instant and stroke start as when it was
            // summarized.
            place_.lastInstant = summary.BlockNumber(first).instantBefore;
            place_.lastTime = first > 0 ? summary.BlockNumber(first - 1).lastTime : 0;
        }
        void Records(std::span<const LogRecord> records) override
        {
            for (const LogRecord& record : records) {
                // bytes may run on past the last block wanted.
                if (readings_.size() == wanted_) {
                    return;
                }
                if (const std::optional<int64_t> local = stamps_.Read(record.line)) {
                    const auto [time, startsStroke] = place_.Place(clock_, *local);
                    readings_.push_back({time, static_cast<int16_t>(record.temperature), startsStroke});
                }
            }
        }

    private:
        LocalClock clock_;
        StampReader stamps_;
        Placement place_;
        uint64_t wanted_;
        std::vector<Reading>& readings_;
    } collect(*this, first, wanted, readings);
    NoWindows noWindows;
    TenMinuteAverager averager(FirstLastAccepted, &noWindows);
    auto parser = std::make_unique<LogParser>(averager, &collect);
    const auto lastBreak = std::find_if(bytes.rbegin(), bytes.rend(), IsLineBreak);
    parser->Feed(bytes.substr(0, static_cast<size_t>(bytes.rend() - lastBreak)));
    return readings;
}

// Counts room reserved, not just room used; what sealed_ holds is left out.
size_t BlockSummary::MemoryBytes() const
{
    return sizeof(*this) + (blocks_.capacity() + page_.capacity()) * sizeof(Block)
           + averages_.capacity() * sizeof(Average) + (shown_ ? shown_->MemoryBytes() : 0);
}

void BlockSummary::ReserveForBytes(uint64_t bytes)
{
    // A full block is some 170 readings of 24 bytes, a window some 57; a
    // log with pauses has more of both, and the room is only taken as
    // written, so the estimates are generous.
    constexpr uint64_t BytesPerBlock = 2048;
    constexpr uint64_t BytesPerAverage = 512;
    blocks_.reserve(static_cast<size_t>(bytes / BytesPerBlock) + 1);
    averages_.reserve(static_cast<size_t>(bytes / BytesPerAverage) + 1);
}

std::vector<BlockSummary::Block> BlockSummary::Blocks() const
{
    std::vector<Block> blocks;
    blocks.reserve(BlockCount());
    EachBlock(0, BlockCount(), [&blocks](const Block& block) { blocks.push_back(block); });
    return blocks;
}

std::vector<BlockSummary::Average> BlockSummary::Averages() const
{
    std::vector<Average> averages;
    averages.reserve(AverageCount());
    EachAverage([&averages](const Average& average) { averages.push_back(average); });
    return averages;
}

// Gives out the one series kept here, not a copy: the next Append or AveragesWith changes it.
std::shared_ptr<const BlockSummary::AverageSeries> BlockSummary::AveragesWith(const Ending& ending) const
{
    if (!shown_) {
        shown_ = std::make_shared<AverageSeries>();
        shown_->Reserve(AverageCount() + ending.averages.size());
    }
    // Takes off the previous ending's averages, and any left by a call that threw before
    // shownCount_ was set.
    shown_->Truncate(shownCount_);
    // The sealed ones, on the first call; after that only those added.
    size_t index = 0;
    const auto add = [this, &index](const Average& average) {
        if (index++ >= shownCount_) {
            shown_->Append(average.time, average.value, average.startsStroke);
        }
    };
    if (shownCount_ < SealedAverages()) {
        EachAverage(add);
    } else {
        // With nothing sealed left to add, counting starts behind the sealed averages and no page
        // is opened.
        index = SealedAverages();
        for (const Average& average : averages_) {
            add(average);
        }
    }
    // Set before the ending's averages go in, so that they lie beyond it and the next Truncate
    // removes them.
    shownCount_ = AverageCount();
    for (const Average& average : ending.averages) {
        shown_->Append(average.time, average.value, average.startsStroke);
    }
    shown_->Commit();
    return shown_;
}
