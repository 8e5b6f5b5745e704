#pragma once

#include <QString>

#include <string>

class SerialAdapter;

// What stands behind a port name and whether it can be opened.
struct PortCondition {
    enum class State {
        Free,
        Held,         // another program, or another part of this one, has it
        Unusable,     // no device, not a serial port, no permission, ...
        Unavailable,  // not free, and the library cannot tell why
    };

    std::string name;    // "COM1"
    std::string device;  // empty when the library does not tell
    State state = State::Unavailable;
    int holderPid = 0;  // 0: unknown
    int sysError = 0;   // errno-style, 0: none
    QString reason;     // for Held and Unusable: why, in words
};

// Asks the serial library about COM1..COM4 without opening them: InspectCOM
// tells the device and why a port cannot be used; a library without it has
// only AccessCOM, which says free or not.
class PortInspector {
public:
    explicit PortInspector(SerialAdapter& adapter);

    PortCondition Inspect(int port) const;

    // The state as --json names it: "free", "held", "unusable", "unavailable".
    static QString StateName(PortCondition::State state);
    // For a person: "free", "held by process 4242", "unusable: no device".
    static QString Describe(const PortCondition& condition);

private:
    SerialAdapter& adapter_;
};
