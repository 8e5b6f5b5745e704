#include "ThermometerChip.h"

#include "ChipCommands.h"
#include "ChipState.h"
#include "Clock.h"
#include "LinkTiming.h"
#include "OneWireLink.h"

#include <utility>

using namespace LinkTiming;

ThermometerChip::ThermometerChip(OneWireLink& link, Clock& clock, ChipState& state)
    : link_(link), clock_(clock), state_(state)
{
}

uint8_t ThermometerChip::PolarityFor(uint8_t th, uint8_t tl)
{
    return static_cast<int8_t>(th) > static_cast<int8_t>(tl) ? ChipCommands::StatusPOL : 0;
}

bool ThermometerChip::Reset()
{
    return link_.OneWireReset();
}

uint8_t ThermometerChip::ReadRegister(uint8_t command)
{
    link_.OneWireByte(command);
    return link_.OneWireByte(ReadSlotByte);
}

bool ThermometerChip::ReadChipSettings()
{
    // Each threshold is stored as soon as it is read: a later failed reset
    // leaves it in place, in chip-register order.
    if (!link_.OneWireReset())
        return false;
    state_.TH = ReadRegister(ChipCommands::ReadTH);
    if (!link_.OneWireReset())
        return false;
    state_.TL = ReadRegister(ChipCommands::ReadTL);
    if (!link_.OneWireReset())
        return false;
    const uint8_t status = ReadRegister(ChipCommands::ReadStatus);
    if ((status & ChipCommands::StatusPOL) == 0)
        std::swap(state_.TH, state_.TL);
    return true;
}

void ThermometerChip::RestoreOneWireMode()
{
    const auto& pattern = ChipCommands::ModeExitPattern;

    link_.SetSupply(SlotBaud, false);
    clock_.Sleep(RecoveryStepWaitMs);
    link_.SetSupply(SlotBaud, true);
    clock_.Sleep(RecoveryStepWaitMs);
    // A chip whose TR bit is clear comes up in one-wire mode by itself.
    if (link_.OneWireReset())
        return;

    link_.SetSupply(SlotBaud, false);
    link_.Purge();
    clock_.Sleep(RecoveryStepWaitMs);
    link_.SendRaw(pattern);
    clock_.Sleep(RecoveryStepWaitMs);
    link_.SetSupply(ResetBaud, true);
    clock_.Sleep(RecoveryStepWaitMs);
}

void ThermometerChip::ProgramThermostat()
{
    const uint8_t pol = PolarityFor(state_.TH, state_.TL);
    // With active-low output the chip's TH register holds the goes-low point.
    if (pol == 0)
        std::swap(state_.TH, state_.TL);

    link_.OneWireByte(ChipCommands::WriteTH);
    link_.OneWireByte(state_.TH);
    clock_.Sleep(NvWriteWaitMs);

    (void)link_.OneWireReset();
    link_.OneWireByte(ChipCommands::WriteTL);
    link_.OneWireByte(state_.TL);
    clock_.Sleep(NvWriteWaitMs);

    (void)link_.OneWireReset();
    link_.OneWireByte(ChipCommands::WriteStatus);
    link_.OneWireByte(static_cast<uint8_t>(pol | ChipCommands::StatusTR));
    clock_.Sleep(NvWriteWaitMs);
}

void ThermometerChip::ReturnToOneWire()
{
    link_.OneWireByte(ChipCommands::WriteStatus);
    link_.OneWireByte(PolarityFor(state_.TH, state_.TL));
}

void ThermometerChip::StartConversion()
{
    link_.OneWireByte(ChipCommands::StartConvert);
}

uint8_t ThermometerChip::ReadTemperature()
{
    return ReadRegister(ChipCommands::ReadTemperature);
}
