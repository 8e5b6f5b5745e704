#include "VirtualComPort.h"

#include "ChipProtocol.h"
#include "RawBus.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using comvirt::ChipMemory;
using comvirt::PortSetup;
using comvirt::TrafficEvent;
using comvirt::VirtualChip;
using comvirt::VirtualComPort;
using namespace comvirt::ChipProtocol;

namespace {

constexpr uint32_t RtsAsserted = 1;  // chip supply off
constexpr uint32_t StartMs = 1000;

class VirtualComPortTest : public ::testing::Test {
protected:
    uint32_t now = StartMs;
    VirtualComPort port{[this] { return now; }};
    RawBus bus{port};

    void Open(const char* name = "COM1") { ASSERT_TRUE(port.OpenCOM(name)); }
    void Supply(uint32_t baud, uint32_t rts)
    {
        port.SetModCOM(baud, RawBus::DataBits, RawBus::NoParity, RawBus::OneStopBit, RawBus::DtrOn, rts);
    }
};

TEST_F(VirtualComPortTest, ResetEchoShowsWhatStandsOnThePort)
{
    struct Row {
        const char* name;
        PortSetup setup;
        std::optional<uint8_t> echo;
    };
    const std::vector<Row> rows = {
        {"adapter and chip", {}, 0xE0},
        {"adapter, no chip", {.chipPresent = false}, 0xF0},
        {"no adapter", {.adapterPresent = false}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        port.Setup(2) = row.setup;
        Open("COM2");
        EXPECT_EQ(bus.Reset(), row.echo);
        EXPECT_EQ(bus.Slot(RawBus::OneSlot), row.echo ? std::optional<uint8_t>(0xFF) : std::nullopt);
        port.CloseCOM();
    }
}

TEST_F(VirtualComPortTest, RegistersReadAndWrittenThroughRawCharacters)
{
    Open();
    port.Chip(1).Memory() = ChipMemory{25, 18, StatusPOL};
    EXPECT_EQ(bus.Read(ReadTH), 25);
    EXPECT_EQ(bus.Read(ReadTL), 18);
    EXPECT_EQ(bus.Read(ReadStatus), StatusPOL);

    ASSERT_TRUE(bus.Write(WriteTH, 0xF6));
    ASSERT_TRUE(bus.Write(WriteTL, 0x80));
    ASSERT_TRUE(bus.Write(WriteStatus, StatusTR));
    EXPECT_EQ(port.Chip(1).Memory(), (ChipMemory{0xF6, 0x80, StatusTR}));
    EXPECT_EQ(bus.Read(ReadStatus), StatusTR) << "POL was cleared by the status write";
}

TEST_F(VirtualComPortTest, ConversionUsesTheTickCountOfTheCharacter)
{
    port.Chip(1).SetTemperatureSource([](uint32_t nowMs) { return static_cast<int8_t>(nowMs / 1000); });
    Open();
    now = 23000;
    ASSERT_TRUE(bus.Presence());
    bus.Byte(StartConvert);
    now = 40000;
    EXPECT_EQ(bus.Read(ReadTemperature), 23);
}

// The chip comes up in thermostat mode when TR is set, unless the mode-exit
// pattern reached it while its supply was cut; this is the sequence the
// programmer's recovery sends.
TEST_F(VirtualComPortTest, PowerCycleThroughRtsDecidesTheMode)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> whileOff;
        bool answers;
    };
    const std::vector<Row> rows = {
        {"plain power cycle", {}, false},
        {"exit pattern", {0x55, 0x55, 0x55, 0x00}, true},
        {"pattern one pulse short", {0x55, 0x55, 0x55}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        ASSERT_TRUE(bus.Presence());
        ASSERT_TRUE(bus.Write(WriteStatus, StatusTR | StatusPOL));
        ASSERT_TRUE(bus.Presence()) << "TR takes effect only at the next power-up";

        Supply(SlotBaud, RtsAsserted);
        port.PurgeCOM();
        uint32_t written = 0;
        port.TxDataCOM(row.whileOff.data(), static_cast<uint32_t>(row.whileOff.size()), &written);
        EXPECT_EQ(written, row.whileOff.size());
        for (uint8_t sent : row.whileOff)
            EXPECT_EQ(bus.Read(), sent) << "an unpowered chip leaves the line to the pull-up";
        Supply(ResetBaud, RawBus::RtsReleased);

        EXPECT_EQ(bus.Presence(), row.answers);
        EXPECT_EQ(port.Chip(1).CurrentMode(), row.answers ? VirtualChip::Mode::OneWire : VirtualChip::Mode::Thermostat);
        // Back to one-wire for the next row.
        port.Chip(1).Memory().status = StatusPOL;
        Supply(SlotBaud, RtsAsserted);
        Supply(SlotBaud, RawBus::RtsReleased);
        port.CloseCOM();
    }
}

TEST_F(VirtualComPortTest, OpenPowersAChipThatWasOff)
{
    struct Row {
        uint8_t status;
        VirtualChip::Mode mode;
    };
    for (const Row row : {Row{StatusTR, VirtualChip::Mode::Thermostat}, Row{StatusPOL, VirtualChip::Mode::OneWire}}) {
        VirtualComPort fresh([this] { return now; });
        fresh.Chip(3).Memory().status = row.status;
        ASSERT_TRUE(fresh.OpenCOM("COM3"));
        EXPECT_EQ(fresh.Chip(3).CurrentMode(), row.mode);
    }
}

TEST_F(VirtualComPortTest, ChipKeepsItsStateAcrossCloseAndOpen)
{
    Open();
    ASSERT_TRUE(bus.Write(WriteStatus, StatusTR));
    port.CloseCOM();
    Open();
    EXPECT_TRUE(bus.Presence()) << "no power cycle happened, so TR is not in force yet";
}

TEST_F(VirtualComPortTest, DroppedEchoIsCountedFromTheCall)
{
    struct Row {
        size_t dropAt;
        size_t silentSlot;
    };
    for (const Row row : {Row{0, 0}, Row{4, 4}, Row{7, 7}}) {
        Open();
        port.DropEchoAt(row.dropAt);
        for (size_t slot = 0; slot < 8; ++slot)
            EXPECT_EQ(bus.Slot(RawBus::OneSlot).has_value(), slot != row.silentSlot) << slot;
        EXPECT_TRUE(bus.Slot(RawBus::OneSlot).has_value()) << "only one echo is lost";
        port.CloseCOM();
    }
}

TEST_F(VirtualComPortTest, DroppedEchoStillReachesTheChip)
{
    Open();
    ASSERT_TRUE(bus.Presence());
    port.DropEchoAt(0);  // first slot of the command byte
    for (int bit = 0; bit < BitsPerByte; ++bit)
        bus.Slot(((ReadTL >> bit) & 1) ? RawBus::OneSlot : RawBus::ZeroSlot);
    EXPECT_EQ(bus.Byte(RawBus::OneSlot), port.Chip(1).Memory().tl);
}

TEST_F(VirtualComPortTest, DelayedEchoAppearsWhenTheTickSourceGetsThere)
{
    Open();
    port.SetEchoDelay(60);
    Supply(ResetBaud, RawBus::RtsReleased);
    port.TxByteCOM(RawBus::ResetCharacter);
    now += 59;
    EXPECT_EQ(bus.Read(), std::nullopt);
    now += 1;
    EXPECT_EQ(bus.Read(), 0xE0);
    EXPECT_EQ(bus.Read(), std::nullopt) << "each echo is read once";

    port.TxByteCOM(RawBus::ResetCharacter);
    port.PurgeCOM();
    now += 100;
    EXPECT_EQ(bus.Read(), std::nullopt) << "purge drops echoes still on their way";
}

TEST_F(VirtualComPortTest, DelayedEchoSurvivesTheTickCounterWrap)
{
    now = 0xFFFFFFF0u;
    Open();
    port.SetEchoDelay(0x20);
    port.TxByteCOM(RawBus::OneSlot);
    now = 0x0F;
    EXPECT_EQ(bus.Read(), std::nullopt);
    now = 0x10;
    EXPECT_EQ(bus.Read(), RawBus::OneSlot);
}

TEST_F(VirtualComPortTest, AccessAndOpenByNameAndState)
{
    port.Setup(2).heldElsewhere = true;
    port.Setup(4).exists = false;
    struct Row {
        const char* name;
        bool ok;
    };
    const std::vector<Row> rows = {
        {"COM1", true},   {"COM3", true},  {"COM2", false},  // held by another program
        {"COM4", false},                                     // no such device
        {nullptr, false}, {"", false},     {"COM", false},  {"COM0", false},  {"COM5", false},
        {"COM12", false}, {"LPT1", false}, {"com1", false}, {"COM1 ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "NULL");
        EXPECT_EQ(port.AccessCOM(row.name), row.ok);
        EXPECT_EQ(port.OpenCOM(row.name), row.ok);
        EXPECT_EQ(port.OpenPort(), row.ok ? VirtualComPort::PortNumber(row.name) : 0);
        port.CloseCOM();
    }
}

TEST_F(VirtualComPortTest, OpenPortIsBusyOthersStayAccessible)
{
    Open("COM1");
    EXPECT_FALSE(port.AccessCOM("COM1"));
    EXPECT_TRUE(port.AccessCOM("COM3"));
    // Opening another port without closing first gives the old one up.
    Open("COM3");
    EXPECT_EQ(port.OpenPort(), 3);
    EXPECT_TRUE(port.AccessCOM("COM1"));
    // A failed open leaves nothing open.
    EXPECT_FALSE(port.OpenCOM("COM9"));
    EXPECT_EQ(port.OpenPort(), 0);
    EXPECT_TRUE(port.AccessCOM("COM3"));
}

TEST_F(VirtualComPortTest, CallsWithoutAnOpenPortAreHarmless)
{
    port.CloseCOM();
    port.CloseCOM();
    port.PurgeCOM();
    port.TxByteCOM(RawBus::ResetCharacter);
    EXPECT_FALSE(port.SetModCOM(ResetBaud, RawBus::DataBits, RawBus::NoParity, RawBus::OneStopBit, RawBus::DtrOn,
                                RawBus::RtsReleased));
    uint8_t byte = 0x5A;
    uint32_t count = 77;
    EXPECT_FALSE(port.RxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u) << "the count is written on every call";
    count = 77;
    EXPECT_FALSE(port.TxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    Open();
    EXPECT_EQ(bus.Read(), std::nullopt) << "nothing sent while closed comes back";
}

TEST_F(VirtualComPortTest, RxWithNothingThereWritesZero)
{
    Open();
    uint8_t byte = 0;
    uint32_t count = 77;
    EXPECT_TRUE(port.RxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(VirtualComPortTest, TrafficRecordsEveryCallAndOnlyRealReads)
{
    using K = TrafficEvent::Kind;
    Open();
    port.SetCOMTo(0xFFFFFFFF, 0, 0, 0, 0);
    bus.Reset();
    bus.Read();  // nothing left: not recorded
    port.CloseCOM();

    const std::vector<TrafficEvent>& t = port.Traffic();
    std::vector<K> kinds;
    for (const TrafficEvent& e : t)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Open, K::SetTimeouts, K::SetMode, K::Purge, K::Tx, K::Rx, K::Close}));
    EXPECT_EQ(t[2].baud, ResetBaud);
    EXPECT_TRUE(t[2].dtr);
    EXPECT_FALSE(t[2].rts);
    EXPECT_EQ(t[4].byte, RawBus::ResetCharacter);
    EXPECT_EQ(t[5].byte, 0xE0);
    port.ClearTraffic();
    EXPECT_TRUE(port.Traffic().empty());
}

TEST_F(VirtualComPortTest, TrafficIsRecordedOnlyWhileAskedFor)
{
    EXPECT_TRUE(port.TrafficRecording()) << "on for a port built in process";
    port.SetTrafficRecording(false);
    Open();
    bus.Reset();
    port.CloseCOM();
    EXPECT_TRUE(port.Traffic().empty());

    port.SetTrafficRecording(true);
    Open();
    EXPECT_EQ(port.Traffic().size(), 1u);
    EXPECT_EQ(port.Traffic()[0].kind, TrafficEvent::Kind::Open);
}

TEST_F(VirtualComPortTest, UnreadEchoesPileUpNoFurtherThanATtyBuffer)
{
    port.Setup(3).chipPresent = false;
    Open("COM3");
    const std::vector<uint8_t> sent(10000, RawBus::OneSlot);
    uint32_t written = 0;
    ASSERT_TRUE(port.TxDataCOM(sent.data(), static_cast<uint32_t>(sent.size()), &written));
    EXPECT_EQ(written, sent.size());
    std::vector<uint8_t> echoes(sent.size());
    uint32_t received = 0;
    ASSERT_TRUE(port.RxDataCOM(echoes.data(), static_cast<uint32_t>(echoes.size()), &received));
    EXPECT_EQ(received, 4096u);
}

TEST_F(VirtualComPortTest, APortsOwnEchoDelayAddsToTheInjectedOne)
{
    port.Setup(1).echoDelayMs = 30;
    Open();
    port.SetEchoDelay(10);
    port.TxByteCOM(RawBus::OneSlot);
    now += 39;
    EXPECT_EQ(bus.Read(), std::nullopt);
    now += 1;
    EXPECT_EQ(bus.Read(), RawBus::OneSlot);
}

// The port's device goes while it is open: every call fails until CloseCOM,
// even after the device is back, and the port opens again afterwards.
TEST_F(VirtualComPortTest, APortThatGoesWhileOpenIsLostUntilClosed)
{
    Open();
    ASSERT_TRUE(bus.Presence());
    EXPECT_FALSE(port.LostCOM());
    port.TxByteCOM(RawBus::ResetCharacter);  // an echo on its way when it goes

    port.Setup(1).exists = false;
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "device back, port not yet closed" : "device gone");
        port.Setup(1).exists = back;
        EXPECT_TRUE(port.LostCOM());
        uint8_t byte = 0;
        uint32_t count = 77;
        EXPECT_FALSE(port.RxDataCOM(&byte, 1, &count));
        EXPECT_EQ(count, 0u);
        count = 77;
        EXPECT_FALSE(port.TxDataCOM(&byte, 1, &count));
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(port.SetModCOM(ResetBaud, RawBus::DataBits, RawBus::NoParity, RawBus::OneStopBit, RawBus::DtrOn,
                                    RawBus::RtsReleased));
        port.TxByteCOM(RawBus::ResetCharacter);
        port.PurgeCOM();
        EXPECT_FALSE(port.AccessCOM("COM1"));
    }

    port.CloseCOM();
    EXPECT_FALSE(port.LostCOM());
    EXPECT_TRUE(port.AccessCOM("COM1"));
    Open();
    EXPECT_FALSE(port.LostCOM());
    EXPECT_TRUE(bus.Presence());
}

TEST_F(VirtualComPortTest, InspectSaysWhyAndAgreesWithAccess)
{
    port.Setup(2).heldElsewhere = true;
    port.Setup(4).exists = false;
    Open("COM3");
    struct Row {
        const char* name;
        int32_t condition;
        int32_t sysError;
        int32_t holderPid;
        const char* device;
    };
    const std::vector<Row> rows = {
        {"COM1", COMAPI32_PORT_FREE, 0, 0, "virtual:COM1"},
        {"COM2", COMAPI32_PORT_HELD, EBUSY, 0, "virtual:COM2"},
        {"COM3", COMAPI32_PORT_HELD_HERE, EBUSY, static_cast<int32_t>(::getpid()), "virtual:COM3"},
        {"COM4", COMAPI32_PORT_NO_DEVICE, ENOENT, 0, "virtual:COM4"},
        {"COM5", COMAPI32_PORT_NOT_A_PORT, 0, 0, ""},
        {nullptr, COMAPI32_PORT_NOT_A_PORT, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "NULL");
        ComPortInfo info;
        std::memset(&info, 0x5A, sizeof info);  // every field is written
        ASSERT_TRUE(port.InspectCOM(row.name, &info));
        EXPECT_EQ(info.condition, row.condition);
        EXPECT_EQ(info.sysError, row.sysError);
        EXPECT_EQ(info.holderPid, row.holderPid);
        EXPECT_STREQ(info.device, row.device);
        EXPECT_EQ(port.AccessCOM(row.name), row.condition == COMAPI32_PORT_FREE);
    }
    EXPECT_FALSE(port.InspectCOM("COM1", nullptr));
}

TEST_F(VirtualComPortTest, SetupAndChipRejectPortNumbersOutOfRange)
{
    for (int bad : {0, 5, -1}) {
        EXPECT_THROW(port.Setup(bad), std::out_of_range);
        EXPECT_THROW(port.Chip(bad), std::out_of_range);
    }
}

}  // namespace
