#pragma once

#include "VirtualChip.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace comvirt {

// One call made to the library, as the adapter saw it.
struct TrafficEvent {
    enum class Kind { Open, Close, SetTimeouts, SetMode, Purge, Tx, Rx };
    Kind kind;
    uint32_t baud = 0;   // SetMode
    bool dtr = false;    // SetMode
    bool rts = false;    // SetMode
    uint8_t byte = 0;    // Tx: the character sent
};

// What stands on the far side of a port.
struct PortSetup {
    bool exists = true;           // the device node is there
    bool heldElsewhere = false;   // another process holds it
    bool adapterPresent = true;   // false: nothing echoes
    bool chipPresent = true;      // false: the adapter echoes what was sent
};

// The serial library's nine operations over up to four emulated ports, each
// with an adapter and a chip. Time comes from an injected tick source, so
// late echoes can be tested without waiting.
class VirtualComPort {
public:
    using TickSource = std::function<uint32_t()>;

    explicit VirtualComPort(TickSource ticks);

    // Ports are numbered 1..4 (COM1..COM4).
    PortSetup& Setup(int port);
    VirtualChip& Chip(int port);

    // Fault injection on the open port's echoes. Characters are counted from
    // the call, starting at 0, over every character sent (resets and slots).
    void DropEchoAt(std::size_t characterIndex);
    // Every echo becomes readable only this many ms after its character.
    void SetEchoDelay(uint32_t milliseconds);

    const std::vector<TrafficEvent>& Traffic() const { return traffic_; }
    void ClearTraffic() { traffic_.clear(); }
    // The port currently open, 0 when none.
    int OpenPort() const { return openPort_; }

    // The nine operations, with the C library's semantics.
    bool AccessCOM(const char* portName);
    bool OpenCOM(const char* portName);
    void CloseCOM();
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                  uint32_t writeMultiplier, uint32_t writeConstant);
    bool SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts);
    void PurgeCOM();
    void TxByteCOM(uint32_t value);
    bool TxDataCOM(const void* buffer, uint32_t length, uint32_t* written);
    bool RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received);

private:
    // ... implementation state (helper-defined)
    TickSource ticks_;
    std::vector<TrafficEvent> traffic_;
    int openPort_ = 0;
};

}  // namespace comvirt
