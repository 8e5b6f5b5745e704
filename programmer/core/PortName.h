#pragma once

#include <string>

// The four serial ports the window offers, COM1..COM4.
namespace PortName {

inline constexpr int NoPort = 0;
inline constexpr int FirstPort = 1;
inline constexpr int LastPort = 4;

// True for 1..4, the ports that have a menu entry.
inline bool IsPort(int port)
{
    return port >= FirstPort && port <= LastPort;
}

// Entries 0..3 of the Port menu are COM1..COM4; any other entry is none.
inline int OfMenuEntry(int index)
{
    return index >= 0 && index < LastPort ? index + FirstPort : NoPort;
}

// "COM" followed by the single character '0' + port.
inline std::string Of(int port)
{
    return std::string("COM") + static_cast<char>('0' + port);
}

}  // namespace PortName
