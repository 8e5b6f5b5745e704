#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace comapi32 {

// Port names and the devices behind them. The map files hold lines
// "COMn=/path/to/device"; '#' starts a comment line, and blank, unknown,
// malformed or overlong lines are skipped. The files are read on every
// look-up, so an edit takes effect without restarting the program. A map
// file that is not a regular file of sane size is ignored as if missing.
class PortMap {
public:
    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 4;

    // 1..4 for "COM1".."COM4", 0 for anything else (including null).
    static int PortNumber(const char* name);

    // The device for a port: the last map file that names it wins, else the
    // operating system's default.
    static std::string DevicePath(int port, const std::vector<std::string>& mapFiles);

    // One line of a map file: the port it sets and the device, or port 0.
    struct Entry {
        int port = 0;
        std::string device;
    };
    static Entry ParseLine(std::string_view line);
};

}  // namespace comapi32
