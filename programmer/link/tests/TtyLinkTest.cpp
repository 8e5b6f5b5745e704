// The program's link layer over the real shared library and the kernel's
// tty path: a pseudo-terminal with an emulated chip on its master side.
#include "ChipCommands.h"
#include "ComApiSerialAdapter.h"
#include "LinkTiming.h"
#include "OneWireLink.h"
#include "ProcessPortMap.h"
#include "PtyChipEmulator.h"
#include "ThermometerChip.h"
#include "YieldingClock.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <string>

extern char** environ;

namespace {

constexpr int ProbeAccessBit = 1;
constexpr int ProbeOpenBit = 2;
constexpr std::size_t CharactersPerReset = 1;
constexpr std::size_t CharactersPerByte = 8;
// One register read: reset, command byte, data byte.
constexpr std::size_t CharactersPerRegisterRead = CharactersPerReset + 2 * CharactersPerByte;

// Runs the probe program (a second copy of a program on this library) on a
// port; returns its exit status: ProbeAccessBit | ProbeOpenBit.
int RunProbe(const char* portName)
{
    const char* path = PORT_PROBE_PATH;
    char* const argv[] = {const_cast<char*>(path), const_cast<char*>(portName), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class TtyLinkTest : public testing::Test {
protected:
    TtyLinkTest() { MapProcessPort("COM1", emulator_.SlavePath()); }
    ~TtyLinkTest() override { adapter_.CloseCOM(); }

    // As the program opens a port.
    bool OpenPort()
    {
        adapter_.CloseCOM();
        if (!adapter_.OpenCOM("COM1"))
            return false;
        link_.PortOpened();
        return true;
    }

    PtyChipEmulator emulator_;
    ComApiSerialAdapter adapter_;
    YieldingClock clock_;
    OneWireLink link_{adapter_, clock_};
    ThermometerChip chip_{link_, clock_};
    // The thresholds as a window would show them.
    Thresholds state_;

    // Reads the chip's settings into state_, as the session does.
    bool ReadSettings()
    {
        const ThermometerChip::SettingsRead read = chip_.ReadChipSettings(state_);
        state_ = read.thresholds;
        return read.complete;
    }
};

struct SettingsRow {
    const char* label;
    comvirt::ChipMemory memory;
    uint8_t th, tl;  // user order
};

class ReadSettingsTest : public TtyLinkTest, public testing::WithParamInterface<SettingsRow> {};

TEST_P(ReadSettingsTest, ThresholdsArriveInUserOrderThroughTheKernel)
{
    emulator_.SetMemory(GetParam().memory);
    ASSERT_TRUE(OpenPort());

    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(state_.th, GetParam().th);
    EXPECT_EQ(state_.tl, GetParam().tl);

    // Resets went out at the reset rate, slots at the slot rate.
    const auto characters = emulator_.Characters();
    ASSERT_EQ(characters.size(), 3 * CharactersPerRegisterRead);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const bool reset = i % CharactersPerRegisterRead == 0;
        EXPECT_EQ(characters[i].baud, reset ? LinkTiming::ResetBaud : LinkTiming::SlotBaud) << i;
        if (reset) {
            EXPECT_EQ(characters[i].sent, LinkTiming::ResetByte) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, ReadSettingsTest,
                         testing::Values(SettingsRow{"activeHigh", {25, 18, 0x02}, 25, 18},
                                         SettingsRow{"activeLow", {25, 18, 0x00}, 18, 25},
                                         SettingsRow{"belowZero", {0xF6, 0x80, 0x02}, 0xF6, 0x80}),
                         [](const testing::TestParamInfo<SettingsRow>& info) { return std::string(info.param.label); });

TEST_F(TtyLinkTest, ProgrammingSequenceReachesTheChip)
{
    emulator_.SetMemory({0, 0, 0x00});
    ASSERT_TRUE(OpenPort());
    state_.th = 18;  // goes high at 18, low at 25: active low
    state_.tl = 25;

    chip_.RestoreOneWireMode();
    ASSERT_TRUE(link_.OneWireReset());
    chip_.ProgramThermostat(state_);
    EXPECT_EQ(emulator_.Memory(), (comvirt::ChipMemory{25, 18, 0x04}));

    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(state_.th, 18);
    EXPECT_EQ(state_.tl, 25);

    ASSERT_TRUE(link_.OneWireReset());
    chip_.ReturnToOneWire(state_);
    EXPECT_EQ(emulator_.Memory(), (comvirt::ChipMemory{25, 18, 0x00}));
}

struct VanishRow {
    const char* label;
    std::size_t character;  // the one whose echo never comes
    bool resetResult;
    uint8_t thResult;
};

class VanishTest : public TtyLinkTest, public testing::WithParamInterface<VanishRow> {};

TEST_P(VanishTest, PulledAdapterMakesTheChipLookAbsent)
{
    emulator_.SetMemory({25, 18, 0x02});
    emulator_.VanishAt(GetParam().character);
    ASSERT_TRUE(OpenPort());

    EXPECT_EQ(link_.OneWireReset(), GetParam().resetResult);
    link_.OneWireByte(ChipCommands::ReadTH);
    EXPECT_EQ(link_.OneWireByte(LinkTiming::ReadSlotByte), GetParam().thResult);
    EXPECT_TRUE(emulator_.Vanished());

    EXPECT_FALSE(link_.OneWireReset());
    EXPECT_EQ(link_.OneWireByte(LinkTiming::ReadSlotByte), LinkTiming::FailedReadResult);
    adapter_.CloseCOM();
    adapter_.CloseCOM();
    EXPECT_FALSE(adapter_.AccessCOM("COM1"));
}

INSTANTIATE_TEST_SUITE_P(Moments, VanishTest,
                         testing::Values(VanishRow{"atReset", 0, false, LinkTiming::FailedReadResult},
                                         // The fifth slot of the data byte: the four bits already
                                         // gathered are dropped.
                                         VanishRow{"midByte", CharactersPerReset + CharactersPerByte + 4, true,
                                                   LinkTiming::FailedReadResult}),
                         [](const testing::TestParamInfo<VanishRow>& info) { return std::string(info.param.label); });

TEST_F(TtyLinkTest, WithoutAdapterNothingEchoesAndNoChipIsFound)
{
    emulator_.SetAdapterPresent(false);
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(ReadSettings());
    EXPECT_FALSE(link_.ChipPresent());
    EXPECT_EQ(link_.OneWireByte(LinkTiming::ReadSlotByte), LinkTiming::FailedReadResult);
}

TEST_F(TtyLinkTest, SecondProgramIsRefusedWhileThePortIsHeld)
{
    EXPECT_TRUE(adapter_.AccessCOM("COM1"));
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(adapter_.AccessCOM("COM1"));
    EXPECT_EQ(RunProbe("COM1"), 0);

    adapter_.CloseCOM();
    EXPECT_TRUE(adapter_.AccessCOM("COM1"));
    EXPECT_EQ(RunProbe("COM1"), ProbeAccessBit | ProbeOpenBit);
    // The probe let go again.
    EXPECT_TRUE(OpenPort());
}

TEST_F(TtyLinkTest, ReopenedPortStillWorks)
{
    ASSERT_TRUE(OpenPort());
    ASSERT_TRUE(ReadSettings());
    ASSERT_TRUE(OpenPort());
    state_ = {};
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(state_.th, 25);
    EXPECT_EQ(state_.tl, 18);
}

}  // namespace
