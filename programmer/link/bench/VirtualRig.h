#pragma once

#include "OneWireLink.h"
#include "SteadyClock.h"
#include "ThermometerChip.h"
#include "VirtualComPort.h"
#include "VirtualSerialAdapter.h"

#include <stdexcept>

// The link over the emulated adapter and chip in-process: the program's own
// software cost, with no system call and no wire.
class VirtualRig {
public:
    VirtualRig()
    {
        if (!adapter_.OpenCOM("COM1"))
            throw std::runtime_error("cannot open the emulated COM1");
        link_.PortOpened();
    }

    OneWireLink& Link() { return link_; }
    ThermometerChip& Chip() { return chip_; }
    // The emulated port records every call; drop the record between
    // operations so a long run does not grow it without bound.
    void Settle() { ports_.ClearTraffic(); }

private:
    SteadyClock clock_;
    comvirt::VirtualComPort ports_{[this] { return clock_.TickCount(); }};
    VirtualSerialAdapter adapter_{ports_};
    OneWireLink link_{adapter_, clock_};
    ThermometerChip chip_{link_, clock_};
};
