#include "ThermometerChip.h"

#include "ChipCommands.h"
#include "Clock.h"
#include "LinkTiming.h"
#include "OneWireLink.h"
#include "ProgrammerState.h"
#include "SerialAdapter.h"

#include <utility>

using namespace LinkTiming;

ThermometerChip::ThermometerChip(OneWireLink& link, SerialAdapter& adapter, Clock& clock,
                                 ProgrammerState& state)
    : link_(link), adapter_(adapter), clock_(clock), state_(state)
{
}

uint8_t ThermometerChip::PolarityFor(uint8_t th, uint8_t tl)
{
    return static_cast<int8_t>(th) > static_cast<int8_t>(tl) ? ChipCommands::StatusPOL : 0;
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

void ThermometerChip::SetSupply(uint32_t baud, uint32_t rts)
{
    adapter_.SetModCOM(baud, DataBits, NoParity, OneStopBit, DtrOn, rts);
}

void ThermometerChip::RestoreOneWireMode()
{
    const auto& pattern = ChipCommands::ModeExitPattern;

    SetSupply(SlotBaud, SupplyOff);
    clock_.Sleep(RecoveryStepWaitMs);
    SetSupply(SlotBaud, SupplyOn);
    clock_.Sleep(RecoveryStepWaitMs);
    // A chip whose TR bit is clear comes up in one-wire mode by itself.
    if (link_.OneWireReset())
        return;

    SetSupply(SlotBaud, SupplyOff);
    adapter_.PurgeCOM();
    clock_.Sleep(RecoveryStepWaitMs);
    adapter_.TxDataCOM(pattern.data(), static_cast<uint32_t>(pattern.size()));
    clock_.Sleep(RecoveryStepWaitMs);
    SetSupply(ResetBaud, SupplyOn);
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
