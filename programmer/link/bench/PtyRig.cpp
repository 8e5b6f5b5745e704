#include "PtyRig.h"

#include "ProcessPortMap.h"

#include <stdexcept>

PtyRig::PtyRig(std::chrono::microseconds echoLatency)
{
    emulator_.SetRecording(false);
    emulator_.SetEchoLatency(echoLatency);
    MapProcessPort("COM1", emulator_.SlavePath());
    if (!adapter_.OpenCOM("COM1"))
        throw std::runtime_error("cannot open COM1 on " + emulator_.SlavePath());
    link_.PortOpened();
}

PtyRig::~PtyRig()
{
    adapter_.CloseCOM();
}
