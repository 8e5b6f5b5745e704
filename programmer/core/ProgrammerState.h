#pragma once

#include <cstdint>

// What the front ends show and edit of the session: the thresholds in user
// order, as the fields hold them until Thermostat or 1-Wire uses them, and
// the open port.
struct ProgrammerState {
    uint8_t TH = 0;       // goes-high threshold
    uint8_t TL = 0;       // goes-low threshold
    int CurrentPort = 0;  // 0 = none, else 1..4
};
