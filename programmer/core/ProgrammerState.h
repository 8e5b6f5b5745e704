#pragma once

#include <cstdint>
#include <string>

// Process-wide state of the programmer; it lives as long as the main window.
struct ProgrammerState {
    uint8_t TH = 0;              // goes-high threshold, user order
    uint8_t TL = 0;              // goes-low threshold, user order
    int CurrentPort = 0;         // 0 = none, else 1..4
    int SavedPort = 0;           // port from the settings file
    uint8_t CycleStep = 0;       // measurement step; wraps 255 -> 0
    bool DevicePresent = false;  // result of the latest bus reset
    uint32_t ComChangeMsg = 0;   // nonzero once the cross-program notification is set up
    std::string ExeDir;          // program's directory, with trailing separator
};
