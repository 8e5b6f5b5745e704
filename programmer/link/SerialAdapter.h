#pragma once

#include "PortDiagnosis.h"

#include <cstdint>
#include <optional>
#include <string>

// The program's view of the serial library: the same nine operations, so a
// test can put an emulated adapter under the link instead of the library.
class SerialAdapter {
public:
    virtual ~SerialAdapter() = default;

    virtual bool AccessCOM(const std::string& portName) = 0;
    virtual bool OpenCOM(const std::string& portName) = 0;
    virtual void CloseCOM() = 0;
    virtual void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                          uint32_t writeMultiplier, uint32_t writeConstant) = 0;
    virtual void SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                           uint32_t rts) = 0;
    virtual void PurgeCOM() = 0;
    virtual void TxByteCOM(uint8_t value) = 0;
    virtual void TxDataCOM(const uint8_t* data, uint32_t length) = 0;
    // Returns the number of bytes copied into buffer, 0 when nothing has arrived.
    virtual uint32_t RxDataCOM(uint8_t* buffer, uint32_t maxLength) = 0;

    // Beyond the nine: a library may also tell why a port is not available,
    // and that the open port's device has gone. One that cannot says nothing.
    virtual std::optional<PortDiagnosis> InspectCOM(const std::string& portName)
    {
        (void)portName;
        return std::nullopt;
    }
    virtual bool LostCOM() { return false; }
};
