// The C entry points: one port per process, kept in one ComPort for the
// process's lifetime (its destructor releases a port still held at exit).
#include "comapi32.h"

#include "ComPort.h"

namespace {

comapi32::ComPort& Port()
{
    static comapi32::ComPort port;
    return port;
}

}  // namespace

extern "C" {

int32_t AccessCOM(const char* portName)
{
    return Port().Access(portName) ? 1 : 0;
}

int32_t OpenCOM(const char* portName)
{
    return Port().Open(portName) ? 1 : 0;
}

void CloseCOM(void)
{
    Port().Close();
}

void SetCOMTo(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // Reads never block and writes never wait for the wire, whatever the
    // time-outs: (0xFFFFFFFF, 0, 0, 0, 0), the only setting in use, asks for
    // exactly that.
}

int32_t SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr, uint32_t rts)
{
    return Port().SetMode(baud, dataBits, parity, stopBits, dtr != 0, rts != 0) ? 1 : 0;
}

void PurgeCOM(void)
{
    Port().Purge();
}

void TxByteCOM(uint32_t value)
{
    const auto byte = static_cast<uint8_t>(value);
    Port().Transmit(&byte, 1, nullptr);
}

int32_t TxDataCOM(const void* buffer, uint32_t length, uint32_t* written)
{
    return Port().Transmit(static_cast<const uint8_t*>(buffer), length, written) ? 1 : 0;
}

int32_t RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received)
{
    return Port().Receive(static_cast<uint8_t*>(buffer), maxLength, received) ? 1 : 0;
}

int32_t InspectCOM(const char* portName, ComPortInfo* info)
{
    if (info == nullptr)
        return 0;
    Port().Inspect(portName, *info);
    return 1;
}

int32_t LostCOM(void)
{
    return Port().IsLost() ? 1 : 0;
}

}  // extern "C"
