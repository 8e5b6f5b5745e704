#pragma once

#include "VirtualChip.h"

#include <cstdint>

namespace comvirt {

// What lies outside one VirtualComPort: other holders of a port, and the
// place a chip's memory is kept between runs. Ports are numbered 1..4.
class PortHost {
public:
    virtual ~PortHost() = default;

    // Whether someone else holds the port, and who (pid 0 when unknown);
    // the port itself is not taken.
    struct Holding {
        bool held = false;
        int32_t pid = 0;
    };
    virtual Holding OtherHolder(int port) = 0;
    // Takes the port until Release; false when someone else holds it.
    virtual bool Hold(int port) = 0;
    virtual void Release(int port) = 0;

    // The port is being opened: the chip's memory as it was last stored;
    // left as it is when nothing was stored.
    virtual void LoadMemory(int port, ChipMemory& memory) = 0;
    // The chip has just stored a non-volatile write.
    virtual void MemoryWritten(int port, const ChipMemory& memory) = 0;
};

}  // namespace comvirt
