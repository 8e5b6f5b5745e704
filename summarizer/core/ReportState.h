#pragma once

#include "LogPoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a run leaves for the next one to go on from, beside the report: where
// in the log the next run starts reading again and the averager's state there,
// where in the report its lines start to be rewritten, and what tells that the
// log and the report are still the files this run read and wrote. Written as a
// few lines of text with a hash of them at the end; anything that does not read
// back exactly (a file cut short, edited, of another version) is no state, and
// the next run reads the whole log.
struct ReportState {
    // The program that wrote it, and the report's decimal separator.
    std::string version;
    char decimalSeparator = ',';
    // The last accepted value the run that read the whole log started from,
    // and whether its windows depend on it (the first window's first sample
    // was a jump): then only a run starting from the same value may go on.
    int firstLastAccepted = 0;
    bool dependsOnFirst = false;

    // The log read, to its length, its tail checked from at most TailSpan
    // before resumeOffset.
    LogPoint log;
    // Where the next run starts reading: the start of the line before the one
    // that opened the first window that is not final yet, that line's number
    // (from 1), and the last accepted value after it.
    uint64_t resumeOffset = 0;
    uint64_t resumeLine = 0;
    int lastAccepted = 0;

    // The report written: its file, length and change times, where the next
    // run rewrites it from, and a hash of its bytes from reportCheckFrom on.
    uint64_t reportDevice = 0;
    uint64_t reportInode = 0;
    uint64_t reportLength = 0;
    int64_t reportChangeSeconds = 0;
    int64_t reportChangeNanoseconds = 0;
    int64_t reportModifySeconds = 0;
    int64_t reportModifyNanoseconds = 0;
    uint64_t reportResume = 0;
    uint64_t reportCheckFrom = 0;
    uint64_t reportTailHash = 0;

    std::string Text() const;
    // The state Text wrote, or nothing for any other bytes.
    static std::optional<ReportState> Parse(std::string_view text);

    bool operator==(const ReportState&) const = default;
};
