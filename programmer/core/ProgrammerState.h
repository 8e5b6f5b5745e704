#pragma once

#include "ChipState.h"

#include <cstdint>
#include <string>

// Process-wide state of the programmer; it lives as long as its session. The
// chip's part (thresholds, presence) is what the link and chip commands keep.
struct ProgrammerState : ChipState {
    int CurrentPort = 0;        // 0 = none, else 1..4
    int SavedPort = 0;          // port from the settings file
    uint8_t CycleStep = 0;      // measurement step; wraps 255 -> 0
    uint32_t ComChangeMsg = 0;  // nonzero once the cross-program notification is set up
    std::string ExeDir;         // program's directory, with trailing separator
};
