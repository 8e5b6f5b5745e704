#include "PortOpener.h"

#include "MessagePrinter.h"
#include "ProgrammerSession.h"
#include "TerminalView.h"

bool PortOpener::Open(ProgrammerSession& session, TerminalView& view, MessagePrinter& printer, int port)
{
    session.OpenPort(port);
    if (session.State().CurrentPort == port)
        return true;
    printer.Print(view.TakeMessages());
    return false;
}
