#pragma once

#include <cstdint>

// Where the readings of a log break off, as every program that draws them
// shows it: a gap starts a new stroke.
struct ReadingGap {
    // The logging program writes a reading about every 10.5 s; an append
    // that finds the log held by another program is retried for up to 0.3 s,
    // and one that fails loses a reading. Three cycles without one mean the
    // logger stopped, not a late or lost line: the next reading starts a new
    // stroke. In whole seconds, as the stamps have them: more than 31.5 s.
    static constexpr int64_t LongestStep = 31;
    // A ten-minute window normally starts ten minutes after the one before.
    static constexpr int64_t WindowLength = 10 * 60;

    // A reading at instant after one at previous (seconds): a clock set back
    // starts a new stroke too.
    static constexpr bool BetweenReadings(int64_t previous, int64_t instant)
    {
        return instant < previous || instant - previous > LongestStep;
    }
    // The same for two windows' starts.
    static constexpr bool BetweenWindows(int64_t previous, int64_t instant)
    {
        return instant < previous || instant - previous > WindowLength + LongestStep;
    }
};
