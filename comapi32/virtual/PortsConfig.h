#pragma once

#include "VirtualComPort.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace comvirt {

// What stands behind each port of the shared library's emulation, read from
// "ports.conf" in its directory. One port per line; '#' starts a comment:
//
//   COM1=chip              adapter with a chip in a room around 21 C
//   COM2=chip temp=-5      adapter with a chip held at a fixed -5 C
//   COM1=chip echo-delay=20  a slow adapter: each echo 20 ms late
//   COM3=nochip            adapter alone: every character echoes unchanged
//   COM4=noadapter         the port exists but nothing echoes
//   COM4=absent            no such port (an open one is lost)
//   COM2=busy              another program holds the port
//
// temp= takes whole degrees -128..127 (decimals are rounded); echo-delay=
// whole milliseconds 0..MaxEchoDelayMs. Ports not named keep their
// defaults; lines that do not parse are ignored, so a typo leaves that port
// as it was rather than breaking the others. A later line for the same port
// wins. A file that is not a regular file of at most FileLimit bytes is
// ignored whole, as if missing; so is a line longer than LineLimit.
class PortsConfig {
public:
    struct Port {
        PortSetup setup;
        std::optional<int8_t> fixedTemperature;  // none: the room drift

        friend bool operator==(const Port&, const Port&) = default;
    };

    static constexpr int PortCount = VirtualComPort::PortCount;
    static constexpr uint32_t MaxEchoDelayMs = 60000;
    // A hand-written file of four ports and comments is far below these.
    static constexpr std::size_t FileLimit = 64 * 1024;
    static constexpr std::size_t LineLimit = 1024;

    // COM1 and COM2: adapter and chip; COM3: adapter without a chip; COM4:
    // present, with nothing plugged in.
    PortsConfig();

    static PortsConfig Parse(std::string_view text);
    // Defaults when the file is missing, unreadable or not a file (above).
    static PortsConfig Load(const std::string& path);

    // port is 1..PortCount.
    const Port& At(int port) const;

private:
    void ParseLine(std::string_view line);

    std::array<Port, PortCount> ports_;
};

}  // namespace comvirt
