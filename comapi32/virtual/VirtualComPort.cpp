#include "VirtualComPort.h"

#include "ChipProtocol.h"
#include "PortHost.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace comvirt {

namespace {

constexpr std::string_view PortPrefix = "COM";
constexpr char FirstPortDigit = '1';
constexpr uint32_t OpenBaud = ChipProtocol::ResetBaud;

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
    traffic_.push_back(event);
}

void VirtualComPort::Release()
{
    if (openPort_ == 0)
        return;
    if (host_ != nullptr)
        host_->Release(openPort_);
    // The chip keeps its state: it stays powered as the port left it.
    openPort_ = 0;
    echoes_.clear();
}

bool VirtualComPort::AccessCOM(const char* portName)
{
    const int port = PortNumber(portName);
    if (port == 0 || port == openPort_)
        return false;
    const PortSetup& setup = setups_[Index(port)];
    if (!setup.exists || setup.heldElsewhere)
        return false;
    return host_ == nullptr || !host_->HeldElsewhere(port);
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
    TrafficEvent event{TrafficEvent::Kind::SetMode, baud, dtr != 0, rts != 0};
    traffic_.push_back(event);
    if (openPort_ == 0 || baud == 0)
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
    if (openPort_ == 0)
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
    if (droppedEchoes_.erase(number) != 0)
        return;
    echoes_.push_back(Echo{echo, now + echoDelayMs_});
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
    if (openPort_ == 0)
        return false;
    if (written != nullptr)
        *written = length;
    return true;
}

bool VirtualComPort::RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received)
{
    if (received != nullptr)
        *received = 0;
    if (openPort_ == 0 || (buffer == nullptr && maxLength != 0))
        return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t count = 0;
    if (!echoes_.empty()) {
        const uint32_t now = ticks_();
        // Signed difference, so readiness survives the tick counter's wrap.
        while (count < maxLength && !echoes_.empty()
               && static_cast<int32_t>(now - echoes_.front().readyAtMs) >= 0) {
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
