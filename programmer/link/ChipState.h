#pragma once

#include <cstdint>

// What the link and the chip commands keep between calls.
struct ChipState {
    uint8_t TH = 0;              // goes-high threshold, user order
    uint8_t TL = 0;              // goes-low threshold, user order
    bool DevicePresent = false;  // result of the latest bus reset
};
