#include "ThermometerChip.h"

#include "ChipCommands.h"
#include "FakeClock.h"
#include "OneWireLink.h"
#include "VirtualComPort.h"
#include "VirtualSerialAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using comvirt::ChipMemory;
using comvirt::TrafficEvent;
using comvirt::VirtualChip;

constexpr int Port = 1;

// The link and the chip sequences over an emulated adapter and chip on COM1.
struct ChipFixture {
    FakeClock clock;
    comvirt::VirtualComPort ports{[this] { return clock.Now(); }};
    VirtualSerialAdapter adapter{ports};
    OneWireLink link{adapter, clock};
    ThermometerChip chip{link, clock};
    // The thresholds as a window would show them.
    Thresholds shown;

    explicit ChipFixture(ChipMemory memory = {})
    {
        ports.Chip(Port).Memory() = memory;
        EXPECT_TRUE(adapter.OpenCOM("COM1"));
        ports.ClearTraffic();
    }

    ChipMemory& Nvm() { return ports.Chip(Port).Memory(); }

    // Reads the chip's settings into shown, as the session does.
    bool Read()
    {
        const ThermometerChip::SettingsRead read = chip.ReadChipSettings(shown);
        shown = read.thresholds;
        return read.complete;
    }

    std::vector<uint8_t> SentBytes() const
    {
        std::vector<uint8_t> bytes;
        for (const auto& e : ports.Traffic())
            if (e.kind == TrafficEvent::Kind::Tx)
                bytes.push_back(e.byte);
        return bytes;
    }

    bool SentModeExitPattern() const
    {
        const auto bytes = SentBytes();
        const auto& pattern = ChipCommands::ModeExitPattern;
        return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
    }
};

struct ReadCase {
    const char* name;
    ChipMemory memory;
    uint8_t th;
    uint8_t tl;
};

class ReadChipSettingsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadChipSettingsTest, GivesThresholdsInUserOrder)
{
    ChipFixture f(GetParam().memory);
    EXPECT_TRUE(f.Read());
    EXPECT_EQ(f.shown.th, GetParam().th);
    EXPECT_EQ(f.shown.tl, GetParam().tl);
    EXPECT_TRUE(f.chip.Present());
}

INSTANTIATE_TEST_SUITE_P(Polarity, ReadChipSettingsTest,
                         ::testing::Values(ReadCase{"ActiveHigh", {25, 18, 0x02}, 25, 18},
                                           ReadCase{"ActiveLow", {25, 18, 0x00}, 18, 25},
                                           ReadCase{"NegativeRegister", {0xF6, 0x14, 0x02}, 0xF6, 0x14},
                                           ReadCase{"OtherStatusBitsIgnored", {30, 10, 0x08}, 10, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadChipSettingsFailure, NoChipLeavesThresholdsAlone)
{
    ChipFixture f;
    f.ports.Setup(Port).chipPresent = false;
    f.shown.th = 0x11;
    f.shown.tl = 0x22;
    EXPECT_FALSE(f.Read());
    EXPECT_EQ(f.shown.th, 0x11);
    EXPECT_EQ(f.shown.tl, 0x22);
    EXPECT_FALSE(f.chip.Present());
}

TEST(ReadChipSettingsFailure, FailedSecondResetKeepsTheThresholdAlreadyRead)
{
    ChipFixture f({25, 18, 0x00});
    f.shown.tl = 0x42;
    // Reset, command byte and data byte come before the second reset: 1 + 8 + 8 characters.
    f.ports.DropEchoAt(17);
    EXPECT_FALSE(f.Read());
    EXPECT_EQ(f.shown.th, 25);  // chip register order: the exchange never happened
    EXPECT_EQ(f.shown.tl, 0x42);
}

// A read slot without its echo is a failed read, never 0xFF from the chip;
// what was read before it stays.
struct LostEchoCase {
    const char* name;
    std::size_t character;  // the character whose echo is lost
    uint8_t th;             // the state afterwards
    uint8_t tl;
};

class ReadChipSettingsLostEchoTest : public ::testing::TestWithParam<LostEchoCase> {};

TEST_P(ReadChipSettingsLostEchoTest, FailsTheReadAndKeepsWhatCameBefore)
{
    ChipFixture f({25, 18, 0x02});
    f.shown.th = 0x42;
    f.shown.tl = 0x43;
    f.ports.DropEchoAt(GetParam().character);
    EXPECT_FALSE(f.Read());
    EXPECT_EQ(f.shown.th, GetParam().th);
    EXPECT_EQ(f.shown.tl, GetParam().tl);
}

// One register read is a reset and two bytes: 1 + 8 + 8 characters.
INSTANTIATE_TEST_SUITE_P(Slots, ReadChipSettingsLostEchoTest,
                         ::testing::Values(LostEchoCase{"InTheThCommand", 1 + 2, 0x42, 0x43},
                                           LostEchoCase{"InTheThData", 1 + 8 + 3, 0x42, 0x43},
                                           LostEchoCase{"InTheTlData", 17 + 1 + 8 + 7, 25, 0x43},
                                           LostEchoCase{"InTheStatusData", 34 + 1 + 8, 25, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadChipSettings, KeepsTheRegistersItRead)
{
    ChipFixture f({25, 18, 0x00});
    ASSERT_TRUE(f.Read());
    EXPECT_EQ(f.chip.LastRegisters(), (ChipRegisters{25, 18, 0x00}));
}

struct ProgramCase {
    const char* name;
    int8_t th;
    int8_t tl;
    ChipMemory chipAfter;
    uint8_t stateTh;  // what went to TH and TL, in chip-register order
    uint8_t stateTl;
};

class ProgramThermostatTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramThermostatTest, ChipHoldsThresholdsPolarityAndThermostatBit)
{
    ChipFixture f({0, 0, 0});
    f.shown.th = static_cast<uint8_t>(GetParam().th);
    f.shown.tl = static_cast<uint8_t>(GetParam().tl);
    f.chip.RestoreOneWireMode();
    ASSERT_TRUE(f.link.OneWireReset());
    const ChipRegisters written = f.chip.ProgramThermostat(f.shown);

    EXPECT_EQ(f.Nvm(), GetParam().chipAfter);
    EXPECT_EQ(written.th, GetParam().stateTh);
    EXPECT_EQ(written.tl, GetParam().stateTl);
    // Read back, the thresholds come out in user order again.
    EXPECT_TRUE(f.Read());
    const bool activeHigh = GetParam().chipAfter.status & ChipCommands::StatusPOL;
    EXPECT_EQ(f.shown.th, activeHigh ? GetParam().chipAfter.th : GetParam().chipAfter.tl);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ProgramThermostatTest,
                         ::testing::Values(ProgramCase{"HighAboveLow", 25, 18, {25, 18, 0x06}, 25, 18},
                                           ProgramCase{"HighBelowLowIsExchanged", 18, 25, {25, 18, 0x04}, 25, 18},
                                           ProgramCase{"ComparisonIsSigned", 5, -5, {5, 0xFB, 0x06}, 5, 0xFB},
                                           ProgramCase{"EqualThresholdsAreActiveLow", 20, 20, {20, 20, 0x04}, 20, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramThermostatWaits, EachNonVolatileWriteGetsItsProgrammingTime)
{
    ChipFixture f;
    ASSERT_TRUE(f.link.OneWireReset());
    f.chip.ProgramThermostat(f.shown);
    EXPECT_EQ(f.clock.Sleeps(), (std::vector<uint32_t>{15, 15, 15}));
}

struct RecoveryCase {
    const char* name;
    uint8_t status;    // non-volatile status when the chip last powered up
    bool patternSent;  // the exit pattern is needed only for a chip in thermostat mode
    std::vector<uint32_t> waits;
};

class RestoreOneWireModeTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RestoreOneWireModeTest, ChipAnswersAfterwards)
{
    ChipFixture f({25, 18, GetParam().status});
    f.chip.RestoreOneWireMode();
    EXPECT_EQ(f.SentModeExitPattern(), GetParam().patternSent);
    EXPECT_EQ(f.clock.Sleeps(), GetParam().waits);
    EXPECT_EQ(f.ports.Chip(Port).CurrentMode(), VirtualChip::Mode::OneWire);
    EXPECT_TRUE(f.link.OneWireReset());
}

INSTANTIATE_TEST_SUITE_P(Modes, RestoreOneWireModeTest,
                         ::testing::Values(RecoveryCase{"OneWireChip", 0x02, false, {10, 10}},
                                           RecoveryCase{"ThermostatChip", 0x06, true, {10, 10, 10, 10, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreOneWireModeTest, ChipInThermostatModeDoesNotAnswerBefore)
{
    ChipFixture f({25, 18, 0x06});
    // Power-cycle: a chip whose TR bit is set comes up as a thermostat.
    f.adapter.SetModCOM(115200, 8, 0, 0, 1, 1);
    f.adapter.SetModCOM(115200, 8, 0, 0, 1, 0);
    EXPECT_EQ(f.ports.Chip(Port).CurrentMode(), VirtualChip::Mode::Thermostat);
    EXPECT_FALSE(f.link.OneWireReset());
    f.chip.RestoreOneWireMode();
    EXPECT_TRUE(f.link.OneWireReset());
    EXPECT_TRUE(f.Read());
    EXPECT_EQ(f.shown.th, 25);
}

struct ReturnCase {
    const char* name;
    uint8_t th;
    uint8_t tl;
    uint8_t status;
};

class ReturnToOneWireTest : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(ReturnToOneWireTest, WritesOnlyTheStatusWithPolarityFromTheThresholds)
{
    ChipFixture f({40, 30, 0x06});
    f.shown.th = GetParam().th;
    f.shown.tl = GetParam().tl;
    f.chip.RestoreOneWireMode();
    ASSERT_TRUE(f.link.OneWireReset());
    EXPECT_EQ(f.chip.ReturnToOneWire(f.shown), GetParam().status);
    EXPECT_EQ(f.Nvm(), (ChipMemory{40, 30, GetParam().status}));
    EXPECT_EQ(f.shown.th, GetParam().th);  // never exchanged
}

INSTANTIATE_TEST_SUITE_P(Polarity, ReturnToOneWireTest,
                         ::testing::Values(ReturnCase{"NothingReadSinceStartUp", 0, 0, 0x00},
                                           ReturnCase{"HighAboveLow", 40, 30, 0x02},
                                           ReturnCase{"HighBelowLow", 30, 40, 0x00},
                                           ReturnCase{"SignedComparison", 0x05, 0xFB, 0x02}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReturnToOneWire, KeepsAGivenPolarityAndWaitsForTheWrite)
{
    ChipFixture f({30, 20, 0x06});
    f.chip.RestoreOneWireMode();
    ASSERT_TRUE(f.link.OneWireReset());
    const std::vector<uint32_t> recoveryWaits = f.clock.Sleeps();
    EXPECT_EQ(f.chip.ReturnToOneWire(ChipCommands::StatusPOL | ChipCommands::StatusTR), ChipCommands::StatusPOL);
    EXPECT_EQ(f.Nvm(), (ChipMemory{30, 20, ChipCommands::StatusPOL}));
    EXPECT_EQ(f.clock.Sleeps().back(), 15u);
    EXPECT_EQ(f.clock.Sleeps().size(), recoveryWaits.size() + 1);
}

// What the read-back after a write compares: the thresholds only when they
// were written, and of the status only POL and TR.
struct KeptCase {
    const char* name;
    ChipRegisters held;
    ChipRegisters written;
    bool thresholdsWritten;
    bool kept;
};

class KeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptTest, ComparesWhatTheCommandWrote)
{
    EXPECT_EQ(ThermometerChip::Kept(GetParam().held, GetParam().written, GetParam().thresholdsWritten),
              GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    ReadBacks, KeptTest,
    ::testing::Values(KeptCase{"Same", {25, 18, 0x06}, {25, 18, 0x06}, true, true},
                      KeptCase{"OtherStatusBitsAreTheChips", {25, 18, 0x8E}, {25, 18, 0x06}, true, true},
                      KeptCase{"LostPolarity", {25, 18, 0x04}, {25, 18, 0x06}, true, false},
                      KeptCase{"LostThermostatBit", {25, 18, 0x02}, {25, 18, 0x06}, true, false},
                      KeptCase{"ThresholdDiffers", {25, 17, 0x06}, {25, 18, 0x06}, true, false},
                      KeptCase{"ThresholdsNotWrittenAreNotCompared", {40, 30, 0x02}, {0, 0, 0x02}, false, true},
                      KeptCase{"StatusStillComparedAlone", {40, 30, 0x06}, {0, 0, 0x02}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Measurement, LostEchoesAreNoReading)
{
    ChipFixture f({25, 18, 0x02});
    f.ports.Chip(Port).SetFixedTemperature(-1);
    ASSERT_TRUE(f.chip.Reset());
    ASSERT_TRUE(f.chip.StartConversion());
    ASSERT_TRUE(f.chip.Reset());
    // A chip at -1 C sends 0xFF: a value, not a failure.
    EXPECT_EQ(f.chip.ReadTemperature(), std::optional<uint8_t>(0xFF));

    ASSERT_TRUE(f.chip.Reset());
    f.ports.DropEchoAt(8 + 4);  // the fifth slot of the data byte
    EXPECT_EQ(f.chip.ReadTemperature(), std::nullopt);
    ASSERT_TRUE(f.chip.Reset());
    f.ports.DropEchoAt(2);
    EXPECT_FALSE(f.chip.StartConversion());
}

}  // namespace
