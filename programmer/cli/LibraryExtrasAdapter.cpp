#include "LibraryExtrasAdapter.h"

#include <algorithm>
#include <iterator>

LibraryExtrasAdapter::LibraryExtrasAdapter(SerialAdapter& library, OptionalLibraryFunctions::InspectFunction inspect,
                                           OptionalLibraryFunctions::LostFunction lost)
    : library_(library), inspect_(inspect), lost_(lost)
{
}

std::optional<PortDiagnosis> LibraryExtrasAdapter::InspectCOM(const std::string& portName)
{
    if (std::optional<PortDiagnosis> told = library_.InspectCOM(portName))
        return told;
    ComPortInfo info{};
    if (inspect_ == nullptr || inspect_(portName.c_str(), &info) == 0)
        return std::nullopt;
    return FromLibrary(info);
}

bool LibraryExtrasAdapter::LostCOM()
{
    return library_.LostCOM() || (lost_ != nullptr && lost_() != 0);
}

PortDiagnosis LibraryExtrasAdapter::FromLibrary(const ComPortInfo& info)
{
    using Condition = PortDiagnosis::Condition;
    PortDiagnosis diagnosis;
    switch (info.condition) {
    case COMAPI32_PORT_FREE:
        diagnosis.condition = Condition::Free;
        break;
    case COMAPI32_PORT_NOT_A_PORT:
        diagnosis.condition = Condition::NotAPort;
        break;
    case COMAPI32_PORT_NO_DEVICE:
        diagnosis.condition = Condition::NoDevice;
        break;
    case COMAPI32_PORT_NOT_SERIAL:
        diagnosis.condition = Condition::NotSerial;
        break;
    case COMAPI32_PORT_NO_PERMISSION:
        diagnosis.condition = Condition::NoPermission;
        break;
    case COMAPI32_PORT_HELD:
        diagnosis.condition = Condition::Held;
        break;
    case COMAPI32_PORT_HELD_HERE:
        diagnosis.condition = Condition::HeldHere;
        break;
    default:
        diagnosis.condition = Condition::Error;
        break;
    }
    diagnosis.sysError = info.sysError;
    diagnosis.holderPid = info.holderPid;
    // The path ends with a NUL by contract; a library that forgets it must
    // not make this read past the array.
    const char* end = std::find(std::cbegin(info.device), std::cend(info.device), '\0');
    diagnosis.device.assign(std::cbegin(info.device), end);
    return diagnosis;
}
