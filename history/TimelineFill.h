#pragma once

#include "BlockSummary.h"
#include "LogTimeline.h"
#include "SpanStatistics.h"
#include "TimeSpan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Fills a view's timeline from a log's block summary for the stretch the view
// shows, so that the program holds what it draws and no more:
// - a view of at most MostReadings readings (with a span's worth on either
//   side, for panning) gets those very readings, read from the log at their
//   first block's byte: drawn exactly as from a full read;
// - a wider one gets four points a block (first, lowest, highest, last), at
//   most some 700,000 for ten years. A pixel column then spans several
//   blocks, and draws the same run from lowest to highest as from the
//   readings, except where a block straddles two columns: its lowest and
//   highest are drawn at its middle, so a run's end can move to the column
//   beside it (and fill a column the full picture leaves blank). That is
//   the tolerance of a picture drawn from blocks: every pixel of it has its
//   colour in the picture from every reading at most one column aside in
//   the same row, and every pixel of a series there has its colour in it the
//   same way (tst_SummaryPicture); the fitted temperature axis and the
//   figures of what is shown count whole blocks at a view's edges.
// Either way the log's first and last readings, the ten-minute averages,
// the bad line and the counts of lines are the log's own, so the whole log's
// extent and the notes are the same as from a full read.
class TimelineFill {
public:
    static constexpr uint64_t MostReadings = 500'000;

    // Every reading of blocks [first, end), read from the log.
    using ReadBlocks = std::function<std::vector<BlockSummary::Reading>(size_t first, size_t end)>;

    // What a filled log holds.
    struct Coverage {
        bool fromBlocks = false;
        size_t first = 0;  // the blocks whose readings it holds, when not from blocks
        size_t end = 0;
    };

    // Fills log for a view of span (the whole log when none). Without
    // holdBlockPoints, a log filled from blocks is left without readings, and
    // any log without averages: its owner takes them from EachBlockPoint and
    // the summary's EachAverage as it needs them.
    static Coverage Fill(LogTimeline& log, const BlockSummary& summary, const BlockSummary::Ending& ending,
                         std::optional<TimeSpan> span, const ReadBlocks& read, bool holdBlockPoints = true);
    // Every reading a log filled from blocks holds, in order, as Fill adds
    // them: visit(time, value, startsStroke). A program that works its
    // figures out of them as they come (the web page's columns) need not
    // hold them: ten years' are 700,000.
    template <typename Visit>
    static void EachBlockPoint(const BlockSummary& summary, const BlockSummary::Ending& ending, const Visit& visit)
    {
        summary.EachBlock(0, summary.BlockCount(), [&visit](const BlockSummary::Block& block) {
            visit(block.firstTime, block.first, block.startsStroke);
            if (block.count > 2) {
                const int64_t middle = block.firstTime + (block.lastTime - block.firstTime) / 2;
                visit(middle, block.min, false);
                visit(middle, block.max, false);
            }
            if (block.count > 1) {
                visit(block.lastTime, block.last, false);
            }
        });
        for (const BlockSummary::Reading& reading : ending.readings) {
            visit(reading.time, reading.value, reading.startsStroke);
        }
    }
    // The readings' figures over span from the blocks, for a log filled from
    // blocks, whose series holds four points a block: every block that
    // reaches into span counts whole, and the end beyond the blocks too.
    static SpanStatistics Statistics(const BlockSummary& summary, const BlockSummary::Ending& ending, TimeSpan span);
    // Whether a log filled as coverage says still draws span as Fill would.
    static bool Serves(const Coverage& coverage, const BlockSummary& summary, TimeSpan span);

private:
    static Coverage Plan(const BlockSummary& summary, std::optional<TimeSpan> span, bool withMargin);
};
