#include "VirtualComPort.h"

#include "ChipProtocol.h"
#include "PortHost.h"
#include "VirtualFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace comvirt {

namespace {

constexpr std::string_view PortPrefix = "COM";
constexpr char FirstPortDigit = '1';
constexpr uint32_t OpenBaud = ChipProtocol::ResetBaud;
// Echoes nobody reads pile up no further than a tty's receive buffer would
// let them; later ones are lost, as they would be on the wire.
constexpr std::size_t MaxPendingEchoes = 4096;

}  // namespace

VirtualComPort::VirtualComPort(TickSource ticks) : ticks_(std::move(ticks)) {}

VirtualComPort::~VirtualComPort()
{
    Release();
}

size_t VirtualComPort::Index(int port) const
{
    if (port < 1 || port > PortCount)
        throw std::out_of_range("port number out of range");
    return static_cast<size_t>(port - 1);
}

PortSetup& VirtualComPort::Setup(int port)
{
    return setups_[Index(port)];
}

VirtualChip& VirtualComPort::Chip(int port)
{
    return chips_[Index(port)];
}

void VirtualComPort::DropEchoAt(std::size_t characterIndex)
{
    droppedEchoes_.insert(charactersSent_ + characterIndex);
}

void VirtualComPort::SetEchoDelay(uint32_t milliseconds)
{
    echoDelayMs_ = milliseconds;
}

void VirtualComPort::SetHost(PortHost* host)
{
    // A port taken through the old host must be given back through it.
    Release();
    host_ = host;
}

int VirtualComPort::PortNumber(const char* portName)
{
    if (portName == nullptr)
        return 0;
    const std::string_view name(portName);
    if (name.size() != PortPrefix.size() + 1 || !name.starts_with(PortPrefix))
        return 0;
    const int number = name.back() - FirstPortDigit + 1;
    return (number >= 1 && number <= PortCount) ? number : 0;
}

bool VirtualComPort::ChipOnLine() const
{
    const PortSetup& setup = setups_[Index(openPort_)];
    return setup.adapterPresent && setup.chipPresent;
}

void VirtualComPort::ApplySupply()
{
    // DTR feeds the adapter, asserted RTS opens the chip's supply switch.
    if (ChipOnLine())
        chips_[Index(openPort_)].SetSupply(line_.dtr && !line_.rts);
}

void VirtualComPort::Record(TrafficEvent::Kind kind, uint8_t byte)
{
    TrafficEvent event{kind};
    event.byte = byte;
    Record(event);
}

void VirtualComPort::Record(const TrafficEvent& event)
{
    if (recording_)
        traffic_.push_back(event);
}

bool VirtualComPort::OpenAndPresent()
{
    if (openPort_ == 0)
        return false;
    // Once gone, gone until closed, even if it comes back meanwhile: the
    // open port then is another device.
    if (!setups_[Index(openPort_)].exists)
        lost_ = true;
    return !lost_;
}

bool VirtualComPort::LostCOM()
{
    return openPort_ != 0 && !OpenAndPresent();
}

void VirtualComPort::Release()
{
    if (openPort_ == 0)
        return;
    if (host_ != nullptr)
        host_->Release(openPort_);
    // The chip keeps its state: it stays powered as the port left it.
    openPort_ = 0;
    lost_ = false;
    echoes_.clear();
}

bool VirtualComPort::AccessCOM(const char* portName)
{
    ComPortInfo info{};
    InspectCOM(portName, &info);
    return info.condition == COMAPI32_PORT_FREE;
}

bool VirtualComPort::InspectCOM(const char* portName, ComPortInfo* info)
{
    if (info == nullptr)
        return false;
    *info = ComPortInfo{};
    const int port = PortNumber(portName);
    if (port == 0) {
        info->condition = COMAPI32_PORT_NOT_A_PORT;
        return true;
    }
    std::snprintf(info->device, sizeof info->device, "virtual:COM%d", port);
    const PortSetup& setup = setups_[Index(port)];
    // Other processes are asked only when nothing here already answers.
    const PortHost::Holding other = host_ != nullptr && setup.exists && port != openPort_ && !setup.heldElsewhere
                                        ? host_->OtherHolder(port)
                                        : PortHost::Holding{};
    const auto set = [info](int32_t condition, int32_t sysError, int32_t holderPid) {
        info->condition = condition;
        info->sysError = sysError;
        info->holderPid = holderPid;
    };
    if (!setup.exists)
        set(COMAPI32_PORT_NO_DEVICE, ENOENT, 0);
    else if (port == openPort_)
        set(COMAPI32_PORT_HELD_HERE, EBUSY, os::ProcessId());
    else if (setup.heldElsewhere || other.held)
        set(COMAPI32_PORT_HELD, EBUSY, other.pid);
    else
        set(COMAPI32_PORT_FREE, 0, 0);
    return true;
}

bool VirtualComPort::OpenCOM(const char* portName)
{
    Record(TrafficEvent::Kind::Open);
    // Callers close first; a second open must not leak the first port.
    Release();
    const int port = PortNumber(portName);
    if (port == 0)
        return false;
    const PortSetup& setup = setups_[Index(port)];
    if (!setup.exists || setup.heldElsewhere)
        return false;
    if (host_ != nullptr && !host_->Hold(port))
        return false;
    openPort_ = port;
    line_ = LineState{OpenBaud, true, false};
    echoes_.clear();
    VirtualChip& chip = chips_[Index(port)];
    if (host_ != nullptr)
        host_->LoadMemory(port, chip.Memory());
    ApplySupply();
    return true;
}

void VirtualComPort::CloseCOM()
{
    Record(TrafficEvent::Kind::Close);
    Release();
}

void VirtualComPort::SetCOMTo(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // Reads never wait here, whatever the time-outs say.
    Record(TrafficEvent::Kind::SetTimeouts);
}

bool VirtualComPort::SetModCOM(uint32_t baud, uint32_t, uint32_t, uint32_t, uint32_t dtr, uint32_t rts)
{
    Record(TrafficEvent{TrafficEvent::Kind::SetMode, baud, dtr != 0, rts != 0});
    if (!OpenAndPresent() || baud == 0)
        return false;
    line_ = LineState{baud, dtr != 0, rts != 0};
    ApplySupply();
    return true;
}

void VirtualComPort::PurgeCOM()
{
    Record(TrafficEvent::Kind::Purge);
    // Echoes still on their way are dropped as well, so a late echo never
    // shows up in the next exchange.
    echoes_.clear();
}

void VirtualComPort::Transmit(uint8_t character)
{
    if (!OpenAndPresent())
        return;
    const uint64_t number = charactersSent_++;
    const PortSetup& setup = setups_[Index(openPort_)];
    if (!setup.adapterPresent)
        return;
    const uint32_t now = ticks_();
    uint8_t echo = character;
    if (setup.chipPresent) {
        VirtualChip& chip = chips_[Index(openPort_)];
        const ChipMemory before = chip.Memory();
        echo = chip.OnCharacter(line_.baud, character, now);
        if (host_ != nullptr && !(chip.Memory() == before))
            host_->MemoryWritten(openPort_, chip.Memory());
    }
    if (droppedEchoes_.erase(number) != 0 || echoes_.size() >= MaxPendingEchoes)
        return;
    echoes_.push_back(Echo{echo, now + echoDelayMs_ + setup.echoDelayMs});
}

void VirtualComPort::TxByteCOM(uint32_t value)
{
    const auto character = static_cast<uint8_t>(value);
    Record(TrafficEvent::Kind::Tx, character);
    Transmit(character);
}

bool VirtualComPort::TxDataCOM(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written != nullptr)
        *written = 0;
    if (buffer == nullptr && length != 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; ++i) {
        Record(TrafficEvent::Kind::Tx, bytes[i]);
        Transmit(bytes[i]);
    }
    if (!OpenAndPresent())
        return false;
    if (written != nullptr)
        *written = length;
    return true;
}

bool VirtualComPort::RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received)
{
    if (received != nullptr)
        *received = 0;
    if (!OpenAndPresent() || (buffer == nullptr && maxLength != 0))
        return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t count = 0;
    if (!echoes_.empty()) {
        const uint32_t now = ticks_();
        // Signed difference, so readiness survives the tick counter's wrap.
        while (count < maxLength && !echoes_.empty() && static_cast<int32_t>(now - echoes_.front().readyAtMs) >= 0) {
            bytes[count++] = echoes_.front().byte;
            Record(TrafficEvent::Kind::Rx, echoes_.front().byte);
            echoes_.pop_front();
        }
    }
    if (received != nullptr)
        *received = count;
    return true;
}

}  // namespace comvirt
