#include "VirtualLibrary.h"

#include "ChipMemoryFile.h"
#include "ChipProtocol.h"
#include "RawBus.h"
#include "TempDir.h"
#include "VirtualFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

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
    comvirt::VirtualComPort::TickSource ticks()
    {
        return [this] { return now; };
    }

    void Configure(const std::string& lines) { std::ofstream(dir / "ports.conf") << lines; }

    // A reset through the library's own calls, as a program makes it (a
    // RawBus would go around the library's look at ports.conf); the echo if
    // one is there `waitMs` later.
    static std::optional<uint8_t> Reset(VirtualLibrary& library, uint32_t& clock, uint32_t waitMs = 0)
    {
        library.SetModCOM(ResetBaud, RawBus::DataBits, RawBus::NoParity, RawBus::OneStopBit, RawBus::DtrOn,
                          RawBus::RtsReleased);
        library.PurgeCOM();
        library.TxByteCOM(RawBus::ResetCharacter);
        clock += waitMs;
        uint8_t echo = 0;
        uint32_t received = 0;
        library.RxDataCOM(&echo, 1, &received);
        return received == 1 ? std::optional<uint8_t>(echo) : std::nullopt;
    }

    static ComPortInfo Inspect(VirtualLibrary& library, const char* name)
    {
        ComPortInfo info{};
        EXPECT_TRUE(library.InspectCOM(name, &info));
        return info;
    }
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
    EXPECT_EQ(ChipMemoryFile(dir / (comvirt::os::PortFileStem(2) + ".chip")).Load(),
              (ChipMemory{30, 0xFB, StatusTR | StatusPOL}));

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

TEST_F(VirtualLibraryTest, APortTurnedAbsentWhileOpenIsLostUntilClosed)
{
    VirtualLibrary library(dir.Path(), ticks());
    VirtualLibrary other(dir.Path(), ticks());
    ASSERT_TRUE(library.OpenCOM("COM1"));
    ASSERT_EQ(Reset(library, now), 0xE0);

    Configure("COM1=absent\n");
    now += VirtualLibrary::ConfigRecheckMs - 1;
    EXPECT_EQ(Reset(library, now), 0xE0) << "the file is looked at again only after a while";
    EXPECT_FALSE(library.LostCOM());
    now += 1;
    EXPECT_TRUE(library.LostCOM());
    EXPECT_EQ(Reset(library, now), std::nullopt);
    uint8_t byte = 0;
    uint32_t count = 77;
    EXPECT_FALSE(library.RxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Inspect(library, "COM1").condition, COMAPI32_PORT_NO_DEVICE);
    EXPECT_FALSE(other.AccessCOM("COM1"));

    Configure("COM1=chip\n");
    now += VirtualLibrary::ConfigRecheckMs;
    EXPECT_TRUE(library.LostCOM()) << "lost until closed, though the port is back";
    EXPECT_EQ(Inspect(library, "COM1").condition, COMAPI32_PORT_HELD_HERE);
    EXPECT_FALSE(other.AccessCOM("COM1")) << "still held until closed";

    library.CloseCOM();
    EXPECT_FALSE(library.LostCOM());
    EXPECT_TRUE(other.AccessCOM("COM1"));
    EXPECT_TRUE(library.AccessCOM("COM1"));
    ASSERT_TRUE(library.OpenCOM("COM1"));
    EXPECT_EQ(Reset(library, now), 0xE0);
}

TEST_F(VirtualLibraryTest, InspectNamesThePortsPlaceAndWhoHoldsIt)
{
    VirtualLibrary library(dir.Path(), ticks());
    VirtualLibrary other(dir.Path(), ticks());
    Configure("COM2=busy\nCOM4=absent\n");
    ASSERT_TRUE(other.OpenCOM("COM3"));
    ASSERT_TRUE(library.OpenCOM("COM1"));
    struct Row {
        const char* name;
        int32_t condition;
        int32_t holderPid;
    };
    const std::vector<Row> rows = {
        {"COM1", COMAPI32_PORT_HELD_HERE, static_cast<int32_t>(::getpid())},
        {"COM2", COMAPI32_PORT_HELD, 0},
        // The other library stands for another process; it is this one.
        {"COM3", COMAPI32_PORT_HELD, static_cast<int32_t>(::getpid())},
        {"COM4", COMAPI32_PORT_NO_DEVICE, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ComPortInfo info = Inspect(library, row.name);
        EXPECT_EQ(info.condition, row.condition);
        EXPECT_EQ(info.holderPid, row.holderPid);
        EXPECT_EQ(std::string(info.device), dir / comvirt::os::PortFileStem(row.name[3] - '0'));
    }
    other.CloseCOM();
    EXPECT_EQ(Inspect(library, "COM3").condition, COMAPI32_PORT_FREE);
}

TEST_F(VirtualLibraryTest, ASlowAdapterEchoesLateByTheTickClock)
{
    Configure("COM2=chip echo-delay=25\n");
    VirtualLibrary library(dir.Path(), ticks());
    ASSERT_TRUE(library.OpenCOM("COM2"));
    EXPECT_EQ(Reset(library, now, 24), std::nullopt);
    EXPECT_EQ(Reset(library, now, 25), 0xE0);
}

TEST_F(VirtualLibraryTest, CallsAreNotRecorded)
{
    VirtualLibrary library(dir.Path(), ticks());
    ASSERT_TRUE(library.OpenCOM("COM1"));
    ASSERT_EQ(Reset(library, now), 0xE0);
    library.CloseCOM();
    EXPECT_TRUE(library.Ports().Traffic().empty());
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
#ifdef _WIN32
    GTEST_SKIP() << "POSIX mode bits: Windows keeps others out of the user's folders by its access lists";
#endif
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
