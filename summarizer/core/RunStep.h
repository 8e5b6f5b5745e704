#pragma once

// The points of a run where a killed process leaves its files for the next run
// to find: what a test stops a run at, to see that the next one repairs it.
enum class RunStep {
    ReportReplaced,  // the whole new report in place, the state not written yet
    TailCut,         // the report's last lines cut off, the new ones not added yet
    TailAppended,    // the new lines added, not yet on the disk
    TailSynced,      // the new lines on the disk, the state not written yet
};
