#include "VirtualChip.h"

#include "ChipProtocol.h"

#include <utility>

namespace comvirt {

using namespace ChipProtocol;

VirtualChip::VirtualChip()
{
    SetFixedTemperature(DefaultTemperature);
}

void VirtualChip::SetTemperatureSource(TemperatureSource source)
{
    source_ = std::move(source);
}

void VirtualChip::SetFixedTemperature(int8_t celsius)
{
    source_ = [celsius](uint32_t) { return celsius; };
}

int VirtualChip::LowPulses(uint8_t character)
{
    int pulses = 1;  // the start bit
    bool lineLow = true;
    for (int bit = 0; bit < BitsPerByte; ++bit) {
        const bool zero = ((character >> bit) & 1) == 0;
        if (zero && !lineLow)
            ++pulses;
        lineLow = zero;
    }
    return pulses;
}

void VirtualChip::SetSupply(bool powered)
{
    const bool wasPowered = mode_ != Mode::Unpowered;
    if (powered == wasPowered)
        return;
    if (!powered) {
        mode_ = Mode::Unpowered;
        pulsesWhileUnpowered_ = 0;
        return;
    }
    const bool exitPatternSeen = pulsesWhileUnpowered_ >= ModeExitPulses;
    const bool thermostat = (memory_.status & StatusTR) != 0 && !exitPatternSeen;
    mode_ = thermostat ? Mode::Thermostat : Mode::OneWire;
    // A fresh power-up waits for a reset and has no conversion result yet.
    phase_ = Phase::Idle;
    temperature_.reset();
}

uint8_t VirtualChip::OnCharacter(uint32_t baud, uint8_t sent, uint32_t nowMs)
{
    switch (mode_) {
    case Mode::Unpowered:
        pulsesWhileUnpowered_ += LowPulses(sent);
        return sent;
    case Mode::Thermostat:
        // The chip no longer listens to the bus; the adapter's pull-up wins.
        return sent;
    case Mode::OneWire:
        break;
    }
    if (baud == ResetBaud && (sent & ResetLowNibbleMask) == 0) {
        phase_ = Phase::Command;
        shift_ = 0;
        bitsDone_ = 0;
        return static_cast<uint8_t>(sent & ~PresenceBitMask);
    }
    if (baud == SlotBaud)
        return OnSlot(sent, nowMs);
    // Anything else is too short for a reset and too long for a slot.
    return sent;
}

uint8_t VirtualChip::OnSlot(uint8_t sent, uint32_t nowMs)
{
    const uint8_t slotValue = sent & SlotValueMask;
    switch (phase_) {
    case Phase::Idle:
        return sent;
    case Phase::Sending: {
        const bool chipSendsZero = ((shift_ >> bitsDone_) & 1) == 0;
        if (++bitsDone_ == BitsPerByte)
            phase_ = Phase::Idle;
        return chipSendsZero ? static_cast<uint8_t>(sent & ReadZeroMask) : sent;
    }
    case Phase::Command:
    case Phase::Receiving:
        shift_ = static_cast<uint8_t>(shift_ | (slotValue << bitsDone_));
        if (++bitsDone_ == BitsPerByte) {
            if (phase_ == Phase::Command)
                Dispatch(shift_, nowMs);
            else
                Store(shift_);
        }
        return sent;
    }
    return sent;
}

void VirtualChip::Dispatch(uint8_t command, uint32_t nowMs)
{
    phase_ = Phase::Idle;
    switch (command) {
    case ReadTH:
        StartSending(memory_.th);
        break;
    case ReadTL:
        StartSending(memory_.tl);
        break;
    case ReadStatus:
        StartSending(memory_.status);
        break;
    case ReadTemperature:
        StartSending(temperature_.value_or(TemperatureAt(nowMs)));
        break;
    case WriteTH:
        StartReceiving(Target::TH);
        break;
    case WriteTL:
        StartReceiving(Target::TL);
        break;
    case WriteStatus:
        StartReceiving(Target::Status);
        break;
    case StartConvert:
        temperature_ = TemperatureAt(nowMs);
        break;
    default:
        // Unknown command: the chip waits for the next reset.
        break;
    }
}

void VirtualChip::StartSending(uint8_t data)
{
    phase_ = Phase::Sending;
    shift_ = data;
    bitsDone_ = 0;
}

void VirtualChip::StartReceiving(Target target)
{
    phase_ = Phase::Receiving;
    target_ = target;
    shift_ = 0;
    bitsDone_ = 0;
}

void VirtualChip::Store(uint8_t data)
{
    phase_ = Phase::Idle;
    switch (target_) {
    case Target::TH:
        memory_.th = data;
        break;
    case Target::TL:
        memory_.tl = data;
        break;
    case Target::Status:
        // The byte replaces the whole register: bits not written become 0.
        memory_.status = data;
        break;
    }
}

uint8_t VirtualChip::TemperatureAt(uint32_t nowMs) const
{
    return static_cast<uint8_t>(source_ ? source_(nowMs) : DefaultTemperature);
}

}  // namespace comvirt
