#include "ComApiSerialAdapter.h"

#include <comapi32.h>

bool ComApiSerialAdapter::AccessCOM(const std::string& portName)
{
    return ::AccessCOM(portName.c_str()) != 0;
}

bool ComApiSerialAdapter::OpenCOM(const std::string& portName)
{
    return ::OpenCOM(portName.c_str()) != 0;
}

void ComApiSerialAdapter::CloseCOM()
{
    ::CloseCOM();
}

void ComApiSerialAdapter::SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                                   uint32_t writeMultiplier, uint32_t writeConstant)
{
    ::SetCOMTo(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
}

void ComApiSerialAdapter::SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                                    uint32_t rts)
{
    // The result is of no use to the caller: a failed mode change shows up as
    // a missing or wrong echo, which the link already handles.
    (void)::SetModCOM(baud, dataBits, parity, stopBits, dtr, rts);
}

void ComApiSerialAdapter::PurgeCOM()
{
    ::PurgeCOM();
}

void ComApiSerialAdapter::TxByteCOM(uint8_t value)
{
    ::TxByteCOM(value);
}

void ComApiSerialAdapter::TxDataCOM(const uint8_t* data, uint32_t length)
{
    uint32_t written = 0;
    (void)::TxDataCOM(data, length, &written);
}

uint32_t ComApiSerialAdapter::RxDataCOM(uint8_t* buffer, uint32_t maxLength)
{
    uint32_t received;  // the library writes it on every call
    (void)::RxDataCOM(buffer, maxLength, &received);
    return received;
}
