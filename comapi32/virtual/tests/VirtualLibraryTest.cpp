#include "VirtualLibrary.h"

#include "ChipMemoryFile.h"
#include "ChipProtocol.h"
#include "RawBus.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using comvirt::ChipMemory;
using comvirt::ChipMemoryFile;
using comvirt::VirtualChip;
using comvirt::VirtualLibrary;
using namespace comvirt::ChipProtocol;

namespace {

constexpr uint32_t StartMs = 1000;

// Two libraries over one directory stand for two processes: each has its
// own lock descriptors, exactly as separate programs would.
class VirtualLibraryTest : public ::testing::Test {
protected:
    TempDir dir;
    uint32_t now = StartMs;
    comvirt::VirtualComPort::TickSource ticks() { return [this] { return now; }; }
};

TEST_F(VirtualLibraryTest, APortOpenInOneProcessIsBusyForTheOther)
{
    VirtualLibrary first(dir.Path(), ticks());
    VirtualLibrary second(dir.Path(), ticks());

    ASSERT_TRUE(first.OpenCOM("COM1"));
    EXPECT_FALSE(second.AccessCOM("COM1"));
    EXPECT_FALSE(second.OpenCOM("COM1"));
    EXPECT_TRUE(second.AccessCOM("COM2"));
    ASSERT_TRUE(second.OpenCOM("COM2"));
    EXPECT_FALSE(first.AccessCOM("COM2"));

    first.CloseCOM();
    EXPECT_TRUE(second.AccessCOM("COM1"));
    // Switching ports gives the old one up for the others as well.
    ASSERT_TRUE(second.OpenCOM("COM1"));
    EXPECT_TRUE(first.AccessCOM("COM2"));
    EXPECT_FALSE(first.AccessCOM("COM1"));
}

TEST_F(VirtualLibraryTest, ChipMemorySurvivesTheProcess)
{
    {
        VirtualLibrary run(dir.Path(), ticks());
        ASSERT_TRUE(run.OpenCOM("COM2"));
        RawBus bus(run.Ports());
        ASSERT_TRUE(bus.Write(WriteTH, 30));
        ASSERT_TRUE(bus.Write(WriteTL, 0xFB));
        ASSERT_TRUE(bus.Write(WriteStatus, StatusTR | StatusPOL));
        run.CloseCOM();
    }
    EXPECT_EQ(ChipMemoryFile(dir / "COM2.chip").Load(), (ChipMemory{30, 0xFB, StatusTR | StatusPOL}));

    VirtualLibrary next(dir.Path(), ticks());
    ASSERT_TRUE(next.OpenCOM("COM2"));
    EXPECT_EQ(next.Ports().Chip(2).Memory(), (ChipMemory{30, 0xFB, StatusTR | StatusPOL}));
    EXPECT_EQ(next.Ports().Chip(2).CurrentMode(), VirtualChip::Mode::Thermostat)
        << "a chip programmed for thermostat mode stands in it at the next run";
    ASSERT_TRUE(next.OpenCOM("COM1"));
    EXPECT_EQ(next.Ports().Chip(1).Memory(), ChipMemory{}) << "no file: factory memory";
}

TEST_F(VirtualLibraryTest, PortsFollowTheConfigFile)
{
    VirtualLibrary library(dir.Path(), ticks());
    RawBus bus(library.Ports());
    // Defaults: chips on COM1 and COM2, a bare adapter on COM3, nothing
    // plugged into COM4.
    const std::optional<uint8_t> defaults[] = {0xE0, 0xE0, 0xF0, std::nullopt};
    for (int port = 1; port <= 4; ++port) {
        const std::string name = "COM" + std::to_string(port);
        ASSERT_TRUE(library.OpenCOM(name.c_str())) << name;
        EXPECT_EQ(bus.Reset(), defaults[port - 1]) << name;
    }
    library.CloseCOM();

    std::ofstream(dir / "ports.conf") << "COM1=absent\nCOM2=busy\nCOM3=chip temp=-7\n";
    EXPECT_FALSE(library.AccessCOM("COM1"));
    EXPECT_FALSE(library.AccessCOM("COM2"));
    ASSERT_TRUE(library.OpenCOM("COM3"));
    ASSERT_TRUE(bus.Presence());
    bus.Byte(StartConvert);
    EXPECT_EQ(bus.Read(ReadTemperature), static_cast<uint8_t>(-7));
}

TEST_F(VirtualLibraryTest, WorksWithoutAWritableDirectory)
{
    VirtualLibrary library("/proc/comapi32-virtual-cannot-exist", ticks());
    ASSERT_TRUE(library.OpenCOM("COM1")) << "no lock files: the port is held in-process only";
    EXPECT_FALSE(library.AccessCOM("COM1"));
    RawBus bus(library.Ports());
    ASSERT_TRUE(bus.Write(WriteTH, 40));
    library.CloseCOM();
    ASSERT_TRUE(library.OpenCOM("COM1"));
    EXPECT_EQ(bus.Read(ReadTH), 40) << "the chip keeps its writes for the process's lifetime";
}

TEST_F(VirtualLibraryTest, IgnoresADirectoryOthersCanWrite)
{
    std::ofstream(dir / "ports.conf") << "COM1=absent\n";
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    VirtualLibrary library(dir.Path(), ticks());
    EXPECT_FALSE(library.Host().Usable());
    ASSERT_TRUE(library.OpenCOM("COM1")) << "the planted configuration is not read";
    EXPECT_FALSE(std::filesystem::exists(dir / "COM1.lock"));
    RawBus bus(library.Ports());
    ASSERT_TRUE(bus.Write(WriteTH, 40));
    EXPECT_FALSE(std::filesystem::exists(dir / "COM1.chip"));
}

}  // namespace
