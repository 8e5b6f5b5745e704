#include "ThermometerChip.h"

#include "ChipCommands.h"
#include "Clock.h"
#include "LinkTiming.h"
#include "OneWireLink.h"

#include <utility>

using namespace LinkTiming;

ThermometerChip::ThermometerChip(OneWireLink& link, Clock& clock) : link_(link), clock_(clock) {}

uint8_t ThermometerChip::PolarityFor(uint8_t th, uint8_t tl)
{
    return static_cast<int8_t>(th) > static_cast<int8_t>(tl) ? ChipCommands::StatusPOL : 0;
}

bool ThermometerChip::Reset()
{
    return link_.OneWireReset();
}

bool ThermometerChip::Present() const
{
    return link_.ChipPresent();
}

std::optional<uint8_t> ThermometerChip::ReadRegister(uint8_t command)
{
    // A command whose echoes were lost may not have reached the chip either.
    if (!link_.ExchangeByte(command).complete)
        return std::nullopt;
    const ByteExchange data = link_.ExchangeByte(ReadSlotByte);
    if (!data.complete)
        return std::nullopt;
    return data.value;
}

void ThermometerChip::WriteRegister(uint8_t command, uint8_t value)
{
    link_.OneWireByte(command);
    link_.OneWireByte(value);
    clock_.Sleep(NvWriteWaitMs);
}

ThermometerChip::SettingsRead ThermometerChip::ReadChipSettings(Thresholds shown)
{
    // Each threshold is taken as soon as it is read: a later failure leaves
    // it in place, in chip-register order.
    SettingsRead result{shown, false};
    ChipRegisters read;
    if (!link_.OneWireReset())
        return result;
    const std::optional<uint8_t> th = ReadRegister(ChipCommands::ReadTH);
    if (!th)
        return result;
    result.thresholds.th = read.th = *th;
    if (!link_.OneWireReset())
        return result;
    const std::optional<uint8_t> tl = ReadRegister(ChipCommands::ReadTL);
    if (!tl)
        return result;
    result.thresholds.tl = read.tl = *tl;
    if (!link_.OneWireReset())
        return result;
    const std::optional<uint8_t> status = ReadStatus();
    if (!status)
        return result;
    read.status = *status;
    if ((read.status & ChipCommands::StatusPOL) == 0)
        std::swap(result.thresholds.th, result.thresholds.tl);
    lastRegisters_ = read;
    result.complete = true;
    return result;
}

std::optional<uint8_t> ThermometerChip::ReadStatus()
{
    return ReadRegister(ChipCommands::ReadStatus);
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

ChipRegisters ThermometerChip::ProgramThermostat(Thresholds thresholds)
{
    const uint8_t pol = PolarityFor(thresholds.th, thresholds.tl);
    // With active-low output the chip's TH register holds the goes-low point.
    if (pol == 0)
        std::swap(thresholds.th, thresholds.tl);
    const ChipRegisters written{thresholds.th, thresholds.tl, static_cast<uint8_t>(pol | ChipCommands::StatusTR)};

    WriteRegister(ChipCommands::WriteTH, written.th);
    (void)link_.OneWireReset();
    WriteRegister(ChipCommands::WriteTL, written.tl);
    (void)link_.OneWireReset();
    WriteRegister(ChipCommands::WriteStatus, written.status);
    return written;
}

uint8_t ThermometerChip::ReturnToOneWire(Thresholds thresholds)
{
    return ReturnToOneWire(PolarityFor(thresholds.th, thresholds.tl));
}

uint8_t ThermometerChip::ReturnToOneWire(uint8_t polarity)
{
    const auto status = static_cast<uint8_t>(polarity & ChipCommands::StatusPOL);
    // The same programming wait as every other non-volatile write, so that a
    // read-back does not race the chip's copy into its memory.
    WriteRegister(ChipCommands::WriteStatus, status);
    return status;
}

bool ThermometerChip::Kept(const ChipRegisters& held, const ChipRegisters& written, bool thresholdsWritten)
{
    constexpr uint8_t WrittenBits = ChipCommands::StatusPOL | ChipCommands::StatusTR;
    return (held.status & WrittenBits) == (written.status & WrittenBits)
           && (!thresholdsWritten || (held.th == written.th && held.tl == written.tl));
}

bool ThermometerChip::StartConversion()
{
    return link_.ExchangeByte(ChipCommands::StartConvert).complete;
}

std::optional<uint8_t> ThermometerChip::ReadTemperature()
{
    return ReadRegister(ChipCommands::ReadTemperature);
}
