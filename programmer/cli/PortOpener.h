#pragma once

class MessagePrinter;
class ProgrammerSession;
class TerminalView;

// Opens a port through the session, as choosing it in the window's menu does
// (the chip is read at once); when the port cannot be had, prints the
// session's error, with the library's reason under it.
class PortOpener {
public:
    static bool Open(ProgrammerSession& session, TerminalView& view, MessagePrinter& printer, int port);
};
