/*
 * Chooses which of a log's blocks a view needs and rebuilds the timeline's series from them. Plan
 * makes that choice for both Fill and Serves. Fill plans with a margin, empties the log, adds
 * readings or block points and returns the coverage; the caller keeps it, and Serves later
 * compares it with a plan made without the margin. Statistics does not touch the timeline: it
 * works from the summary and the ending.
 */
#include "TimelineFill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int64_t Seconds(double time)
{
    // Rounds down, also below zero (-0.5 gives -1, where a bare cast gives 0). The clamp comes
    // before the cast because converting a double beyond the range of int64_t is undefined.
    return static_cast<int64_t>(std::clamp(std::floor(time), -9e15, 9e15));
}

}  // namespace

TimelineFill::Coverage TimelineFill::Plan(const BlockSummary& summary, std::optional<TimeSpan> span, bool withMargin)
{
    const size_t blocks = summary.BlockCount();
    Coverage plan{false, 0, blocks};
    if (span) {
        // A span's worth on either side, and a block beyond that, whose
        // readings carry the lines on to the plot's edges.
        const double margin = withMargin ? span->Length() : 0.0;
        plan.first = summary.BlockAt(Seconds(span->begin - margin));
        // Steps back one block, but not from 0, where the unsigned index would wrap.
        plan.first -= std::min<size_t>(plan.first, 1);
        // The end is exclusive and asks from the next whole second: for a span ending at 200 with
        // no margin it looks up 201, and if that is block 7, end becomes 9 and blocks 7 and 8 are
        // included.
        plan.end = std::min(blocks, summary.BlockAt(Seconds(span->end + margin) + 1) + 2);
    }
    uint64_t readings = 0;
    // Stops at the block that passes the limit, so readings is then no full total; exactly
    // MostReadings still counts as few enough.
    for (size_t b = plan.first; b < plan.end && readings <= MostReadings; ++b) {
        readings += summary.BlockNumber(b).count;
    }
    plan.fromBlocks = readings > MostReadings;
    if (plan.fromBlocks) {
        plan.first = 0;
        plan.end = blocks;
    }
    return plan;
}

bool TimelineFill::Serves(const Coverage& coverage, const BlockSummary& summary, TimeSpan span)
{
    // Without the margin, a view can move within what was filled: a fill for 100 to 200 reached
    // from 0 to 300, so a pan to 150 to 250 needs no new one.
    const Coverage needed = Plan(summary, span, false);
    if (needed.fromBlocks != coverage.fromBlocks) {
        return false;
    }
    return coverage.fromBlocks || (coverage.first <= needed.first && needed.end <= coverage.end);
}

TimelineFill::Coverage TimelineFill::Fill(LogTimeline& log, const BlockSummary& summary,
                                          const BlockSummary::Ending& ending, std::optional<TimeSpan> span,
                                          const ReadBlocks& read, bool holdBlockPoints)
{
    const size_t blocks = summary.BlockCount();
    const Coverage plan = Plan(summary, span, true);
    LogTimeline::Readings& readings = log.readings_;
    readings.Truncate(0);
    const auto add = [&readings](int64_t time, int16_t value, bool startsStroke) {
        readings.Append(time, value, startsStroke);
    };
    if (plan.fromBlocks) {
        if (holdBlockPoints) {
            // Room for all at once: grown step by step, the series would
            // briefly hold its old and new room together, a third more at
            // the peak.
            readings.Reserve(4 * blocks + ending.readings.size());
            EachBlockPoint(summary, ending, add);
        }
    } else {
        // The log's first and last readings stay, away from the rest, so
        // that the whole log's extent is known.
        if (plan.first > 0) {
            const BlockSummary::Block first = summary.BlockNumber(0);
            add(first.firstTime, first.first, true);
        }
        // The log's first reading was added apart, so the next one must start a stroke, or a line
        // would be drawn across the blocks left out.
        bool first = plan.first > 0;
        const std::vector<BlockSummary::Reading> span =
            plan.first < plan.end ? read(plan.first, plan.end) : std::vector<BlockSummary::Reading>();
        for (const BlockSummary::Reading& reading : span) {
            add(reading.time, reading.value, reading.startsStroke || first);
            first = false;
        }
        if (plan.end == blocks) {
            for (const BlockSummary::Reading& reading : ending.readings) {
                add(reading.time, reading.value, reading.startsStroke);
            }
        } else if (!ending.readings.empty()) {
            add(ending.readings.back().time, ending.readings.back().value, true);
        } else {
            // Reached only when plan.end is below blocks, so there is a last block to ask for.
            const BlockSummary::Block last = summary.LastBlock();
            add(last.lastTime, last.last, true);
        }
    }
    // Summary answers only for committed values, so this follows the last add.
    readings.Commit();

    // The summary's averages are drawn from the summary's own series, not
    // a copy: ten years of them are 8 MB. A log filled without its block
    // points is left without them too (EachAverage gives them).
    LogTimeline::Averages& averages = log.averages_;
    averages.Truncate(0);
    log.sharedAverages_ = holdBlockPoints ? summary.AveragesWith(ending) : nullptr;

    LogTimeline::FeedState& state = log.state_;
    state.haveBase = !readings.Empty();
    state.base = summary.Base();
    state.lines = ending.lines;
    state.undated = ending.undatedLines;
    state.firstUndated = ending.firstUndatedLine;
    log.problem_.reset();
    log.provisionalProblem_.reset();
    // A stop found in the summary goes before a problem in the ending, and at most one of the two
    // is set.
    if (summary.StoppedAt()) {
        log.problem_ = *summary.StoppedAt();
    } else if (ending.problem) {
        log.provisionalProblem_ = *ending.problem;
    }
    log.committedReadings_ = readings.Size();
    log.committedAverages_ = averages.Size();
    log.committedState_ = state;
    return plan;
}

SpanStatistics TimelineFill::Statistics(const BlockSummary& summary, const BlockSummary::Ending& ending, TimeSpan span)
{
    int64_t sum = 0;
    size_t count = 0;
    int minimum = std::numeric_limits<int>::max();
    int maximum = std::numeric_limits<int>::min();
    // Blocks are in time order, so the first one starting after the span ends the loop. For 100 to
    // 200, blocks of 90 to 150 and 151 to 210 count whole, and one starting at 211 stops it.
    for (size_t b = summary.BlockAt(Seconds(span.begin)); b < summary.BlockCount(); ++b) {
        const BlockSummary::Block block = summary.BlockNumber(b);
        if (static_cast<double>(block.firstTime) > span.end) {
            break;
        }
        sum += block.sum;
        count += block.count;
        minimum = std::min<int>(minimum, block.min);
        maximum = std::max<int>(maximum, block.max);
    }
    for (const BlockSummary::Reading& reading : ending.readings) {
        const auto time = static_cast<double>(reading.time);
        if (time >= span.begin && time <= span.end) {
            sum += reading.value;
            ++count;
            minimum = std::min<int>(minimum, reading.value);
            maximum = std::max<int>(maximum, reading.value);
        }
    }
    // Returns zeros here; otherwise the starting limits would come out as figures and the mean
    // would divide by zero.
    if (count == 0) {
        return {};
    }
    return {count, static_cast<double>(minimum), static_cast<double>(maximum),
            static_cast<double>(sum) / static_cast<double>(count)};
}
