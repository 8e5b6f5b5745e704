#pragma once

#include "FakeClock.h"
#include "VirtualComPort.h"
#include "VirtualSerialAdapter.h"

// The serial library as tervalo-cli sees it, emulated in-process on a fake
// clock, InspectCOM and LostCOM included (adapter.silent: a library with only
// the nine older functions).
struct EmulatedLibrary {
    FakeClock clock;
    comvirt::VirtualComPort ports{[this] { return clock.Now(); }};
    VirtualSerialAdapter adapter{ports};
};
