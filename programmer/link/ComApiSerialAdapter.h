#pragma once

#include "SerialAdapter.h"

// Forwards to the nine C functions of the shared serial library, so any
// library with the same ABI can stand in at run time. InspectCOM and LostCOM
// came later: they are looked up when first needed, so that a library with
// only the nine still loads and works.
class ComApiSerialAdapter final : public SerialAdapter {
public:
    bool AccessCOM(const std::string& portName) override;
    bool OpenCOM(const std::string& portName) override;
    void CloseCOM() override;
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant) override;
    void SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts) override;
    void PurgeCOM() override;
    void TxByteCOM(uint8_t value) override;
    void TxDataCOM(const uint8_t* data, uint32_t length) override;
    uint32_t RxDataCOM(uint8_t* buffer, uint32_t maxLength) override;
    std::optional<PortDiagnosis> InspectCOM(const std::string& portName) override;
    bool LostCOM() override;
};
