#pragma once

#include "ComApiSerialAdapter.h"
#include "OneWireLink.h"
#include "PtyChipEmulator.h"
#include "SteadyClock.h"
#include "ThermometerChip.h"

#include <chrono>

// The link over the real shared library on a pseudo-terminal whose master
// side emulates the adapter and chip: the whole kernel tty path. COM1 is
// mapped to the pseudo-terminal for the whole process.
class PtyRig {
public:
    // Throws std::runtime_error when the port cannot be opened.
    explicit PtyRig(std::chrono::microseconds echoLatency = std::chrono::microseconds(0));
    ~PtyRig();
    PtyRig(const PtyRig&) = delete;
    PtyRig& operator=(const PtyRig&) = delete;

    OneWireLink& Link() { return link_; }
    ThermometerChip& Chip() { return chip_; }
    SerialAdapter& Adapter() { return adapter_; }
    PtyChipEmulator& Emulator() { return emulator_; }
    void Settle() {}

private:
    PtyChipEmulator emulator_;
    ComApiSerialAdapter adapter_;
    SteadyClock clock_;
    OneWireLink link_{adapter_, clock_};
    ThermometerChip chip_{link_, clock_};
};
