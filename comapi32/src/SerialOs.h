#pragma once

#include "HostPaths.h"
#include "comapi32.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The operating system's side of a port. Each OS has one file that defines
// these; the common code in ComPort never touches a system call itself.
namespace comapi32::os {

// Character framing, in the codes of the public header.
struct LineSettings {
    uint32_t baud = 0;
    uint32_t dataBits = 0;
    uint32_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint32_t stopBits = 0;  // 0 one, 1 one and a half, 2 two

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Modem control outputs, as bits of a mask.
enum ModemLine : unsigned { Dtr = 1u << 0, Rts = 1u << 1 };

// Ok; Failed: the request was refused but the device is still there;
// Gone: the device has vanished (adapter pulled), nothing more will work.
enum class Status { Ok, Failed, Gone };

// An open, locked device; what it holds is up to the OS file.
struct Device;
struct DeviceCloser {
    void operator()(Device* device) const;  // unlocks and closes
};
using DeviceHandle = std::unique_ptr<Device, DeviceCloser>;

// Device behind COMn (1-based) when the port map says nothing.
std::string DefaultDevicePath(int port);

// Why a device can or cannot be taken now, in the terms of the public
// header's ComPortInfo.
struct PortState {
    int32_t condition = COMAPI32_PORT_ERROR;  // a COMAPI32_PORT_ value
    int32_t sysError = 0;                     // errno value, 0 when none
    int32_t holderPid = 0;                    // 0 when unknown
};

// Free when the device exists, is a serial port we may read and write, and
// nobody holds it, neither another program nor `held` (the device this
// process has open, or null). Never opens the device.
PortState Inspect(const std::string& path, const HostPaths& paths, const Device* held);

// Takes and opens the device: raw, reads never block, writes go out at once.
// Null when it is missing, not a serial port, or held by anyone.
DeviceHandle Open(const std::string& path, const HostPaths& paths);

// Failed when the OS cannot do the rate or framing asked for.
Status SetLine(Device& device, const LineSettings& line);
// Asserts the lines in `raise` and releases those in `lower`; the others
// stay as they are. A tty without modem lines (a pseudo-terminal) accepts
// the request and ignores it.
Status SetModemLines(Device& device, unsigned raise, unsigned lower);
// Drops every received byte not yet read.
Status Purge(Device& device);

// Read returns at once; Write hands the bytes to the driver and does not
// wait for them to leave. `done` receives the bytes moved (0 when nothing
// has arrived).
Status Write(Device& device, const uint8_t* data, std::size_t length, std::size_t& done);
Status Read(Device& device, uint8_t* buffer, std::size_t length, std::size_t& done);

}  // namespace comapi32::os
