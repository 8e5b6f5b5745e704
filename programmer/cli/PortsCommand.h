#pragma once

#include <iosfwd>

class PortInspector;

// tervalo-cli ports: COM1..COM4, one line each, or one JSON array.
class PortsCommand {
public:
    static int Run(const PortInspector& inspector, bool json, std::ostream& out);
};
