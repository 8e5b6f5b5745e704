// The serial library's C functions over one process-wide emulation. Nothing
// may throw across the C boundary: a failure inside becomes a false result
// (or nothing, for the functions without one).
#include <comapi32.h>

#include "DirectoryPortHost.h"
#include "VirtualLibrary.h"

#include <chrono>

namespace {

uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Built on first use, so loading the library costs nothing and the
// directory is looked up only by a program that really uses a port.
comvirt::VirtualLibrary& Library()
{
    static comvirt::VirtualLibrary library(comvirt::DirectoryPortHost::DefaultDirectory(), SteadyTicks);
    return library;
}

template <typename Call>
int32_t Guarded(Call call)
{
    try {
        return call() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

template <typename Call>
void GuardedVoid(Call call)
{
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

int32_t AccessCOM(const char* portName)
{
    return Guarded([&] { return Library().AccessCOM(portName); });
}

int32_t OpenCOM(const char* portName)
{
    return Guarded([&] { return Library().OpenCOM(portName); });
}

void CloseCOM(void)
{
    GuardedVoid([] { Library().CloseCOM(); });
}

void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
              uint32_t writeConstant)
{
    GuardedVoid(
        [&] { Library().SetCOMTo(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant); });
}

int32_t SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr, uint32_t rts)
{
    return Guarded([&] { return Library().SetModCOM(baud, dataBits, parity, stopBits, dtr, rts); });
}

void PurgeCOM(void)
{
    GuardedVoid([] { Library().PurgeCOM(); });
}

void TxByteCOM(uint32_t value)
{
    GuardedVoid([&] { Library().TxByteCOM(value); });
}

int32_t TxDataCOM(const void* buffer, uint32_t length, uint32_t* written)
{
    return Guarded([&] { return Library().TxDataCOM(buffer, length, written); });
}

int32_t RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received)
{
    // The count is the caller's only sign of data: keep it defined even if
    // the emulation fails before writing it.
    if (received != nullptr)
        *received = 0;
    return Guarded([&] { return Library().RxDataCOM(buffer, maxLength, received); });
}

int32_t InspectCOM(const char* portName, ComPortInfo* info)
{
    return Guarded([&] { return Library().InspectCOM(portName, info); });
}

int32_t LostCOM(void)
{
    return Guarded([] { return Library().LostCOM(); });
}

}  // extern "C"
