#include "VirtualLibrary.h"

#include "PortsConfig.h"
#include "RoomTemperature.h"

#include <cstdio>
#include <utility>

namespace comvirt {

VirtualLibrary::VirtualLibrary(std::string directory, VirtualComPort::TickSource ticks)
    : host_(std::move(directory)), ticks_(std::move(ticks)), ports_(ticks_)
{
    ports_.SetHost(&host_);
    // A program left measuring for days must not grow by its own bus.
    ports_.SetTrafficRecording(false);
    ApplyConfig();
}

void VirtualLibrary::RecheckConfig()
{
    if (ports_.OpenPort() != 0 && ticks_() - configReadAtMs_ >= ConfigRecheckMs)
        ApplyConfig();
}

void VirtualLibrary::ApplyConfig()
{
    configReadAtMs_ = ticks_();
    const PortsConfig config = host_.Usable() ? PortsConfig::Load(host_.PathOf(ConfigFileName)) : PortsConfig();
    for (int port = 1; port <= VirtualComPort::PortCount; ++port) {
        const PortsConfig::Port& wanted = config.At(port);
        ports_.Setup(port) = wanted.setup;
        VirtualChip& chip = ports_.Chip(port);
        if (wanted.fixedTemperature)
            chip.SetFixedTemperature(*wanted.fixedTemperature);
        else  // each port its own room, so two demos do not read alike
            chip.SetTemperatureSource(RoomTemperature(RoomTemperature::DefaultBase,
                                                      RoomTemperature::DefaultSeed + static_cast<uint64_t>(port)));
    }
}

bool VirtualLibrary::AccessCOM(const char* portName)
{
    ApplyConfig();
    return ports_.AccessCOM(portName);
}

bool VirtualLibrary::OpenCOM(const char* portName)
{
    ApplyConfig();
    return ports_.OpenCOM(portName);
}

void VirtualLibrary::CloseCOM()
{
    ports_.CloseCOM();
}

void VirtualLibrary::SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                              uint32_t writeMultiplier, uint32_t writeConstant)
{
    ports_.SetCOMTo(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
}

bool VirtualLibrary::SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                               uint32_t rts)
{
    RecheckConfig();
    return ports_.SetModCOM(baud, dataBits, parity, stopBits, dtr, rts);
}

void VirtualLibrary::PurgeCOM()
{
    RecheckConfig();
    ports_.PurgeCOM();
}

void VirtualLibrary::TxByteCOM(uint32_t value)
{
    RecheckConfig();
    ports_.TxByteCOM(value);
}

bool VirtualLibrary::TxDataCOM(const void* buffer, uint32_t length, uint32_t* written)
{
    RecheckConfig();
    return ports_.TxDataCOM(buffer, length, written);
}

bool VirtualLibrary::RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received)
{
    RecheckConfig();
    return ports_.RxDataCOM(buffer, maxLength, received);
}

bool VirtualLibrary::InspectCOM(const char* portName, ComPortInfo* info)
{
    ApplyConfig();
    if (!ports_.InspectCOM(portName, info))
        return false;
    const int port = VirtualComPort::PortNumber(portName);
    if (port != 0 && host_.Usable())
        std::snprintf(info->device, sizeof info->device, "%s", host_.PortPath(port, "").c_str());
    return true;
}

bool VirtualLibrary::LostCOM()
{
    RecheckConfig();
    return ports_.LostCOM();
}

}  // namespace comvirt
