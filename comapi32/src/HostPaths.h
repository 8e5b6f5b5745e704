#pragma once

#include <string>
#include <vector>

namespace comapi32 {

// Where the library finds the port map and keeps its lock files. The
// defaults come from the operating-system file; tests point them at a
// scratch directory.
struct HostPaths {
    // Port map files, read in this order; a later file overrides an earlier
    // one port by port.
    std::vector<std::string> portMapFiles;
    // Directory of the conventional LCK..name files; empty: no lock files.
    std::string lockDir;

    static HostPaths Default();
};

}  // namespace comapi32
