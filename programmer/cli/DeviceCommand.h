#pragma once

#include "TerminalView.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class MessagePrinter;
class ProgrammerSession;

// read, program and one-wire: the window's Recall, Thermostat and 1-Wire run
// through the session on one port, what the chip holds afterwards printed on
// standard output and every error on standard error. The port is left open:
// the caller shuts the session down.
class DeviceCommand {
public:
    struct Output {
        std::ostream& out;
        MessagePrinter& errors;
        bool json = false;
        // A question will be put: what is about to be written is said first.
        bool interactive = false;
    };

    DeviceCommand(ProgrammerSession& session, TerminalView& view, Output output);

    int Read(int port);
    int Program(int port, uint8_t th, uint8_t tl);
    int OneWire(int port);

private:
    int Succeed();
    int Fail(const std::vector<TerminalView::Message>& messages);
    int Declined();

    ProgrammerSession& session_;
    TerminalView& view_;
    Output output_;
};
