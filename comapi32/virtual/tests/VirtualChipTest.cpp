#include "VirtualChip.h"

#include "ChipProtocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using comvirt::ChipMemory;
using comvirt::VirtualChip;
using namespace comvirt::ChipProtocol;

namespace {

constexpr uint8_t ResetChar = 0xF0;
constexpr uint8_t OneSlot = 0xFF;
constexpr uint8_t ZeroSlot = 0x00;
constexpr uint32_t Now = 5000;
constexpr uint32_t OtherBaud = 19200;

// Talks to a chip directly, with no port around it.
struct ChipBus {
    VirtualChip& chip;
    uint32_t now = Now;

    uint8_t Reset() { return chip.OnCharacter(ResetBaud, ResetChar, now); }
    uint8_t Slot(uint8_t c) { return chip.OnCharacter(SlotBaud, c, now); }
    uint8_t Byte(uint8_t value)
    {
        uint8_t seen = 0;
        for (int bit = 0; bit < BitsPerByte; ++bit)
            seen = static_cast<uint8_t>(seen | ((Slot(((value >> bit) & 1) ? OneSlot : ZeroSlot) & 1) << bit));
        return seen;
    }
};

TEST(VirtualChipLowPulses, CountsStartBitAndEachRunOfZeros)
{
    struct Row {
        uint8_t character;
        int pulses;
    };
    const std::vector<Row> rows = {
        {0x55, 5}, {0x00, 1}, {0xF0, 1}, {0xFF, 1}, {0xFE, 1}, {0xAA, 4}, {0x7F, 2}, {0x6D, 4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VirtualChip::LowPulses(row.character), row.pulses) << std::hex << int{row.character};
}

// Power-up mode from the status register and what the line carried while
// the chip was off.
TEST(VirtualChipPowerUp, ModeFollowsTrUnlessTheExitPatternWasSeen)
{
    struct Row {
        const char* name;
        uint8_t status;
        std::vector<uint8_t> whileOff;
        VirtualChip::Mode mode;
    };
    const std::vector<Row> rows = {
        {"TR clear", StatusPOL, {}, VirtualChip::Mode::OneWire},
        {"TR set", StatusPOL | StatusTR, {}, VirtualChip::Mode::Thermostat},
        {"TR set, exit pattern", StatusTR, {0x55, 0x55, 0x55, 0x00}, VirtualChip::Mode::OneWire},
        {"TR set, fifteen pulses", StatusTR, {0x55, 0x55, 0x55}, VirtualChip::Mode::Thermostat},
        {"TR set, sixteen single pulses", StatusTR, std::vector<uint8_t>(16, 0xFF), VirtualChip::Mode::OneWire},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualChip chip;
        chip.Memory().status = row.status;
        EXPECT_EQ(chip.CurrentMode(), VirtualChip::Mode::Unpowered);
        for (uint8_t c : row.whileOff)
            EXPECT_EQ(chip.OnCharacter(SlotBaud, c, Now), c) << "an unpowered chip never answers";
        chip.SetSupply(true);
        EXPECT_EQ(chip.CurrentMode(), row.mode);
    }
}

TEST(VirtualChipPowerUp, PulsesCountOnlySinceTheLastPowerOff)
{
    VirtualChip chip;
    chip.Memory().status = StatusTR;
    for (uint8_t c : {0x55, 0x55})
        chip.OnCharacter(SlotBaud, c, Now);
    chip.SetSupply(true);
    chip.SetSupply(false);
    for (uint8_t c : {0x55, 0x00})
        chip.OnCharacter(SlotBaud, c, Now);
    chip.SetSupply(true);
    EXPECT_EQ(chip.CurrentMode(), VirtualChip::Mode::Thermostat);
}

TEST(VirtualChipThermostatMode, NeitherResetsNorSlotsAreAnswered)
{
    VirtualChip chip;
    chip.Memory().status = StatusTR;
    chip.SetSupply(true);
    ChipBus bus{chip};
    EXPECT_EQ(bus.Reset(), ResetChar);
    EXPECT_EQ(bus.Byte(ReadTH), ReadTH);
    EXPECT_EQ(bus.Byte(OneSlot), OneSlot);
}

TEST(VirtualChipOneWire, ResetAnswersWithPresenceAndRestartsTheCommand)
{
    VirtualChip chip;
    chip.SetSupply(true);
    ChipBus bus{chip};
    EXPECT_EQ(bus.Reset(), 0xE0);
    // Half a command, then a reset: the next byte is a command again.
    bus.Slot(OneSlot);
    bus.Slot(ZeroSlot);
    EXPECT_NE(bus.Reset(), ResetChar);
    bus.Byte(ReadTH);
    EXPECT_EQ(bus.Byte(OneSlot), chip.Memory().th);
}

TEST(VirtualChipOneWire, ReadSlotShowsTheChipsBitInBitZero)
{
    struct Row {
        uint8_t registerValue;
        uint8_t firstSlotEcho;
    };
    for (const Row row : {Row{0x00, 0xF8}, Row{0x01, 0xFF}, Row{0xFE, 0xF8}}) {
        VirtualChip chip;
        chip.Memory().th = row.registerValue;
        chip.SetSupply(true);
        ChipBus bus{chip};
        bus.Reset();
        bus.Byte(ReadTH);
        EXPECT_EQ(bus.Slot(OneSlot), row.firstSlotEcho) << int{row.registerValue};
    }
}

TEST(VirtualChipOneWire, ReadCommandsSendTheirRegister)
{
    const ChipMemory memory{0x7D, 0xF6, 0x06};
    struct Row {
        uint8_t command;
        uint8_t expected;
    };
    const std::vector<Row> rows = {
        {ReadTH, 0x7D},
        {ReadTL, 0xF6},
        {ReadStatus, 0x06},
    };
    for (const Row& row : rows) {
        VirtualChip chip;
        chip.SetSupply(true);
        chip.Memory() = memory;  // TR set only after power-up
        ChipBus bus{chip};
        bus.Reset();
        bus.Byte(row.command);
        EXPECT_EQ(bus.Byte(OneSlot), row.expected) << std::hex << int{row.command};
        // Past the data byte the chip is silent until the next reset.
        EXPECT_EQ(bus.Byte(OneSlot), 0xFF);
        EXPECT_EQ(chip.Memory(), memory) << "reads change nothing";
    }
}

TEST(VirtualChipOneWire, WriteCommandsStoreTheirDataByte)
{
    const ChipMemory before{25, 18, StatusPOL};
    struct Row {
        uint8_t command;
        uint8_t data;
        ChipMemory after;
    };
    const std::vector<Row> rows = {
        {WriteTH, 0x80, {0x80, 18, StatusPOL}},
        {WriteTL, 0xF6, {25, 0xF6, StatusPOL}},
        {WriteStatus, StatusPOL | StatusTR, {25, 18, StatusPOL | StatusTR}},
        // A status write replaces the register: POL not written is cleared.
        {WriteStatus, StatusTR, {25, 18, StatusTR}},
        {WriteStatus, 0x00, {25, 18, 0x00}},
        // Unknown command: the data byte goes nowhere.
        {0x55, 0x00, before},
    };
    for (const Row& row : rows) {
        VirtualChip chip;
        chip.Memory() = before;
        chip.SetSupply(true);
        ChipBus bus{chip};
        bus.Reset();
        bus.Byte(row.command);
        EXPECT_EQ(bus.Byte(row.data), row.data) << "a written byte echoes as sent";
        bus.Byte(0x00);  // ignored until the next reset
        EXPECT_EQ(chip.Memory(), row.after) << std::hex << int{row.command} << ' ' << int{row.data};
    }
}

TEST(VirtualChipOneWire, TemperatureIsLatchedByTheConversion)
{
    VirtualChip chip;
    chip.SetTemperatureSource([](uint32_t nowMs) { return static_cast<int8_t>(nowMs / 1000); });
    chip.SetSupply(true);
    ChipBus bus{chip};
    auto convertAt = [&](uint32_t nowMs) {
        bus.now = nowMs;
        bus.Reset();
        bus.Byte(StartConvert);
    };
    auto readAt = [&](uint32_t nowMs) {
        bus.now = nowMs;
        bus.Reset();
        bus.Byte(ReadTemperature);
        return bus.Byte(OneSlot);
    };
    EXPECT_EQ(readAt(7000), 7) << "before any conversion: the source's value now";
    convertAt(12000);
    EXPECT_EQ(readAt(30000), 12);
    EXPECT_EQ(readAt(40000), 12) << "the value stays until the next conversion";
    chip.SetFixedTemperature(-10);
    convertAt(50000);
    EXPECT_EQ(readAt(60000), 0xF6);
    chip.SetSupply(false);
    chip.SetSupply(true);
    chip.SetTemperatureSource([](uint32_t nowMs) { return static_cast<int8_t>(nowMs / 1000); });
    EXPECT_EQ(readAt(80000), 80) << "a power cycle forgets the conversion";
}

TEST(VirtualChipOneWire, OnlyTheRateAndLowRunMakeAReset)
{
    VirtualChip chip;
    chip.Memory() = ChipMemory{0x3C, 0x5A, StatusPOL};
    chip.SetSupply(true);
    ChipBus bus{chip};

    // At the slot rate the reset character is a write-0 slot: here the first
    // bit of ReadTL.
    bus.Reset();
    EXPECT_EQ(bus.Slot(ResetChar), ResetChar);
    for (int bit = 1; bit < BitsPerByte; ++bit)
        bus.Slot(((ReadTL >> bit) & 1) ? OneSlot : ZeroSlot);
    EXPECT_EQ(bus.Byte(OneSlot), 0x5A);

    // Too short a low run at the reset rate, or another rate: ignored.
    bus.Reset();
    bus.Byte(ReadTH);
    EXPECT_EQ(chip.OnCharacter(ResetBaud, 0xF8, Now), 0xF8);
    EXPECT_EQ(chip.OnCharacter(OtherBaud, ResetChar, Now), ResetChar);
    EXPECT_EQ(bus.Byte(OneSlot), 0x3C);
}

}  // namespace
