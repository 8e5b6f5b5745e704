#pragma once

#include "PtyRig.h"

#include <chrono>

// The pseudo-terminal rig with every echo 1 ms late: a USB-serial adapter
// set to low latency, which passes input on once per 1 ms frame.
class UsbPtyRig : public PtyRig {
public:
    static constexpr std::chrono::microseconds UsbFrame{1000};

    UsbPtyRig() : PtyRig(UsbFrame) {}
};
