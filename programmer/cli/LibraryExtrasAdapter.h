#pragma once

#include "OptionalLibraryFunctions.h"
#include "SerialAdapter.h"

// The serial adapter the command line runs on: the nine operations go to the
// library through the adapter given, and InspectCOM and LostCOM, which a
// library may lack, are looked up in it at run time. What the adapter given
// can tell itself comes first.
class LibraryExtrasAdapter final : public SerialAdapter {
public:
    LibraryExtrasAdapter(SerialAdapter& library, OptionalLibraryFunctions::InspectFunction inspect,
                         OptionalLibraryFunctions::LostFunction lost);

    bool AccessCOM(const std::string& portName) override { return library_.AccessCOM(portName); }
    bool OpenCOM(const std::string& portName) override { return library_.OpenCOM(portName); }
    void CloseCOM() override { library_.CloseCOM(); }
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant) override
    {
        library_.SetCOMTo(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
    }
    void SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts) override
    {
        library_.SetModCOM(baud, dataBits, parity, stopBits, dtr, rts);
    }
    void PurgeCOM() override { library_.PurgeCOM(); }
    void TxByteCOM(uint8_t value) override { library_.TxByteCOM(value); }
    void TxDataCOM(const uint8_t* data, uint32_t length) override { library_.TxDataCOM(data, length); }
    uint32_t RxDataCOM(uint8_t* buffer, uint32_t maxLength) override { return library_.RxDataCOM(buffer, maxLength); }

    std::optional<PortDiagnosis> InspectCOM(const std::string& portName) override;
    bool LostCOM() override;

    // The library's record in the adapter's terms.
    static PortDiagnosis FromLibrary(const ComPortInfo& info);

private:
    SerialAdapter& library_;
    OptionalLibraryFunctions::InspectFunction inspect_;
    OptionalLibraryFunctions::LostFunction lost_;
};
