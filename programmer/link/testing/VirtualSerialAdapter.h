#pragma once

#include "SerialAdapter.h"
#include "VirtualComPort.h"

#include <iterator>
#include <optional>
#include <string>

// Puts the emulated ports under the link, in-process.
class VirtualSerialAdapter final : public SerialAdapter {
public:
    explicit VirtualSerialAdapter(comvirt::VirtualComPort& ports) : ports_(ports) {}

    bool AccessCOM(const std::string& portName) override { return ports_.AccessCOM(portName.c_str()); }
    bool OpenCOM(const std::string& portName) override { return ports_.OpenCOM(portName.c_str()); }
    void CloseCOM() override { ports_.CloseCOM(); }
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant) override
    {
        ports_.SetCOMTo(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
    }
    void SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts) override
    {
        ports_.SetModCOM(baud, dataBits, parity, stopBits, dtr, rts);
    }
    void PurgeCOM() override { ports_.PurgeCOM(); }
    void TxByteCOM(uint8_t value) override { ports_.TxByteCOM(value); }
    void TxDataCOM(const uint8_t* data, uint32_t length) override
    {
        uint32_t written = 0;
        ports_.TxDataCOM(data, length, &written);
    }
    uint32_t RxDataCOM(uint8_t* buffer, uint32_t maxLength) override
    {
        uint32_t received = 0;
        ports_.RxDataCOM(buffer, maxLength, &received);
        return received;
    }

    // Beyond the nine: what the emulated ports tell, unless the test says
    // otherwise.
    std::optional<PortDiagnosis> InspectCOM(const std::string& portName) override
    {
        if (diagnosis || silent)
            return diagnosis;
        ComPortInfo info{};
        if (!ports_.InspectCOM(portName.c_str(), &info))
            return std::nullopt;
        static constexpr PortDiagnosis::Condition Conditions[] = {
            PortDiagnosis::Condition::Free,         PortDiagnosis::Condition::NotAPort,
            PortDiagnosis::Condition::NoDevice,     PortDiagnosis::Condition::NotSerial,
            PortDiagnosis::Condition::NoPermission, PortDiagnosis::Condition::Held,
            PortDiagnosis::Condition::HeldHere,     PortDiagnosis::Condition::Error};
        const bool known = info.condition >= 0 && info.condition < static_cast<int32_t>(std::size(Conditions));
        return PortDiagnosis{known ? Conditions[info.condition] : PortDiagnosis::Condition::Error, info.sysError,
                             info.holderPid, info.device};
    }
    bool LostCOM() override { return lost || ports_.LostCOM(); }

    std::optional<PortDiagnosis> diagnosis;
    bool silent = false;  // a library with the nine functions only
    bool lost = false;

private:
    comvirt::VirtualComPort& ports_;
};
