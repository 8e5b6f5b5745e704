#pragma once

#include "HostPaths.h"
#include "SerialOs.h"
#include "comapi32.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace comapi32 {

// The one port a process works on, with the operations of the public
// header. The caller sets the mode before every reset and byte of the bus
// and polls for each echo without pause, so system calls are saved where the
// wire does not need them:
// - the line settings and modem lines last applied are remembered, and only
//   changes reach the operating system;
// - no read is made while the character just sent is still crossing the
//   wire, since its echo cannot be there yet;
// - while an answer is late, reads are spaced by a fraction of the time
//   waited so far, so a slow adapter (USB passes input on once per
//   millisecond at best) costs a few dozen reads rather than thousands.
// What arrives in between is not lost, only handed over a little later.
class ComPort {
public:
    explicit ComPort(HostPaths paths = HostPaths::Default());
    ~ComPort() = default;
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // True exactly when Inspect finds the port free.
    bool Access(const char* portName) const;
    // Why the port is or is not available; never opens the device.
    void Inspect(const char* portName, ComPortInfo& info) const;
    // Closes the port held before, if any.
    bool Open(const char* portName);
    void Close();
    bool IsOpen() const { return device_ != nullptr; }
    // False once the device has vanished; every call is then a cheap no-op
    // that fails, until Close.
    bool IsAlive() const { return device_ != nullptr && !gone_; }
    bool IsLost() const { return device_ != nullptr && gone_; }

    bool SetMode(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, bool dtr, bool rts);
    void Purge();
    bool Transmit(const uint8_t* data, uint32_t length, uint32_t* written);
    bool Receive(uint8_t* buffer, uint32_t maxLength, uint32_t* received);

private:
    using Clock = std::chrono::steady_clock;

    // True when status is Ok; remembers a vanished device.
    bool Check(os::Status status);
    // Shortest time from handing a character to the driver until its echo
    // can be read: start, data and parity bits at the current rate.
    Clock::duration EchoDelay() const;

    HostPaths paths_;
    os::DeviceHandle device_;
    bool gone_ = false;
    std::optional<os::LineSettings> line_;  // unknown until first set
    std::optional<unsigned> modemLines_;    // ModemLine bits asserted
    // When the last character went out, while nothing has come in since.
    std::optional<Clock::time_point> awaitingSince_;
    // No read before this.
    Clock::time_point readsFrom_{};
};

}  // namespace comapi32
