#pragma once

#include "VirtualChip.h"
#include "comapi32.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace comvirt {

class PortHost;

// One call made to the library, as the adapter saw it. While recording is
// on, every call is recorded except AccessCOM, InspectCOM and LostCOM, which
// do not touch the open port; Rx only when a byte was actually returned.
struct TrafficEvent {
    enum class Kind { Open, Close, SetTimeouts, SetMode, Purge, Tx, Rx };
    Kind kind;
    uint32_t baud = 0;  // SetMode
    bool dtr = false;   // SetMode
    bool rts = false;   // SetMode
    uint8_t byte = 0;   // Tx: the character sent; Rx: the character read
};

// What stands on the far side of a port.
struct PortSetup {
    bool exists = true;          // the device node is there; false while open: the port is lost
    bool heldElsewhere = false;  // another process holds it
    bool adapterPresent = true;  // false: nothing echoes
    bool chipPresent = true;     // false: the adapter echoes what was sent
    uint32_t echoDelayMs = 0;    // a slow adapter: each echo comes this late

    friend bool operator==(const PortSetup&, const PortSetup&) = default;
};

// The serial library's operations over up to four emulated ports, each with
// an adapter and a chip. Time comes from an injected tick source, so late
// echoes can be tested without waiting.
class VirtualComPort {
public:
    using TickSource = std::function<uint32_t()>;

    static constexpr int PortCount = 4;

    explicit VirtualComPort(TickSource ticks);
    ~VirtualComPort();
    VirtualComPort(const VirtualComPort&) = delete;
    VirtualComPort& operator=(const VirtualComPort&) = delete;

    // Ports are numbered 1..4 (COM1..COM4); other numbers throw
    // std::out_of_range.
    PortSetup& Setup(int port);
    VirtualChip& Chip(int port);

    // Fault injection on the open port's echoes. Characters are counted from
    // the call, starting at 0, over every character sent (resets and slots).
    // The chip still sees a character whose echo is dropped. Several calls
    // add up, each counted from its own call.
    void DropEchoAt(std::size_t characterIndex);
    // Every echo becomes readable only this many ms after its character, on
    // top of the port's own echoDelayMs.
    void SetEchoDelay(uint32_t milliseconds);

    // Lets other processes hold ports and keeps chip memory between runs;
    // nullptr (the default) keeps everything inside this object. The host
    // must outlive this object or be unset first.
    void SetHost(PortHost* host);

    // The record of calls grows with every call, so it is kept only while
    // asked for: on from construction, for the tests that build a port in
    // process; the shared library turns it off.
    void SetTrafficRecording(bool on) { recording_ = on; }
    bool TrafficRecording() const { return recording_; }
    const std::vector<TrafficEvent>& Traffic() const { return traffic_; }
    void ClearTraffic() { traffic_.clear(); }
    // The port currently open, 0 when none.
    int OpenPort() const { return openPort_; }

    // 1..4 for "COM1".."COM4", 0 for anything else (NULL included).
    static int PortNumber(const char* portName);

    // The operations of the C library, with its semantics.
    bool AccessCOM(const char* portName);
    // device is "virtual:COMn".
    bool InspectCOM(const char* portName, ComPortInfo* info);
    // The open port's setup lost `exists` while it was open; stays so until
    // CloseCOM.
    bool LostCOM();
    bool OpenCOM(const char* portName);
    void CloseCOM();
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant);
    bool SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr, uint32_t rts);
    void PurgeCOM();
    void TxByteCOM(uint32_t value);
    bool TxDataCOM(const void* buffer, uint32_t length, uint32_t* written);
    bool RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received);

private:
    // Modem and rate settings of the open port; a port opens with DTR
    // asserted, RTS released (chip powered) at the reset rate.
    struct LineState {
        uint32_t baud;
        bool dtr;
        bool rts;
    };
    struct Echo {
        uint8_t byte;
        uint32_t readyAtMs;
    };

    size_t Index(int port) const;
    // A port is open and still there; notices a port that has gone.
    bool OpenAndPresent();
    // Both adapter and chip are there, so the chip sees the line.
    bool ChipOnLine() const;
    void ApplySupply();
    void Transmit(uint8_t character);
    void Release();
    void Record(TrafficEvent::Kind kind, uint8_t byte = 0);
    void Record(const TrafficEvent& event);

    TickSource ticks_;
    std::vector<TrafficEvent> traffic_;
    bool recording_ = true;
    int openPort_ = 0;
    bool lost_ = false;  // the open port has gone

    std::array<PortSetup, PortCount> setups_{};
    std::array<VirtualChip, PortCount> chips_{};
    PortHost* host_ = nullptr;
    LineState line_{};
    std::deque<Echo> echoes_;
    uint64_t charactersSent_ = 0;
    std::set<uint64_t> droppedEchoes_;  // absolute character numbers
    uint32_t echoDelayMs_ = 0;
};

}  // namespace comvirt
