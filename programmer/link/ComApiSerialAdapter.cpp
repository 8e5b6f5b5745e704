#include "ComApiSerialAdapter.h"

#include "LibrarySymbol.h"

#include <comapi32.h>

#include <cstring>

namespace {

using InspectFunction = int32_t (*)(const char* portName, ComPortInfo* info);
using LostFunction = int32_t (*)();

// The library's own symbol when it has it, null when it does not.
template <class Function>
Function Optional(const char* name)
{
    return reinterpret_cast<Function>(LibrarySymbol(name));
}

PortDiagnosis::Condition ConditionOf(int32_t condition)
{
    using Condition = PortDiagnosis::Condition;
    switch (condition) {
    case COMAPI32_PORT_FREE:
        return Condition::Free;
    case COMAPI32_PORT_NOT_A_PORT:
        return Condition::NotAPort;
    case COMAPI32_PORT_NO_DEVICE:
        return Condition::NoDevice;
    case COMAPI32_PORT_NOT_SERIAL:
        return Condition::NotSerial;
    case COMAPI32_PORT_NO_PERMISSION:
        return Condition::NoPermission;
    case COMAPI32_PORT_HELD:
        return Condition::Held;
    case COMAPI32_PORT_HELD_HERE:
        return Condition::HeldHere;
    default:
        return Condition::Error;
    }
}

}  // namespace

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

std::optional<PortDiagnosis> ComApiSerialAdapter::InspectCOM(const std::string& portName)
{
    static const InspectFunction inspect = Optional<InspectFunction>("InspectCOM");
    ComPortInfo info{};
    if (inspect == nullptr || inspect(portName.c_str(), &info) == 0)
        return std::nullopt;
    PortDiagnosis diagnosis;
    diagnosis.condition = ConditionOf(info.condition);
    diagnosis.sysError = info.sysError;
    diagnosis.holderPid = info.holderPid;
    diagnosis.device.assign(info.device, ::strnlen(info.device, sizeof info.device));
    return diagnosis;
}

bool ComApiSerialAdapter::LostCOM()
{
    static const LostFunction lost = Optional<LostFunction>("LostCOM");
    return lost != nullptr && lost() != 0;
}
