// The DLL's C functions on a Windows COM port. Under wine the port is one of
// wine's, mapped to a pseudo-terminal that the chip emulator serves from the
// Linux side (scripts/test-windows.sh starts it); the port's name comes in
// TERVALO_TEST_COM_PORT, and a port Windows does not know in
// TERVALO_TEST_NO_PORT.
#include <comapi32.h>

#include <gtest/gtest.h>

#include <process.h>
#include <windows.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t ResetBaud = 9600;
constexpr uint32_t SlotBaud = 115200;
constexpr uint32_t DataBits = 8;
constexpr uint32_t NoParity = 0;
constexpr uint32_t OneStopBit = 0;
constexpr uint32_t OneAndAHalfStopBits = 1;
constexpr uint32_t TwoStopBits = 2;
constexpr uint32_t DtrOn = 1;
constexpr uint32_t RtsReleased = 0;
constexpr uint8_t ResetByte = 0xF0;
constexpr uint8_t Slot = 0xFF;
constexpr int ProbeAccessBit = 1;
constexpr int ProbeOpenBit = 2;
// Bounds a wait for an echo when something is wrong; through wine and the
// pseudo-terminal it is there within a millisecond or two.
constexpr auto EchoLimit = std::chrono::seconds(5);

std::string Port()
{
    const char* name = std::getenv("TERVALO_TEST_COM_PORT");
    return name != nullptr ? name : "";
}

std::string NoPort()
{
    const char* name = std::getenv("TERVALO_TEST_NO_PORT");
    return name != nullptr ? name : "";
}

ComPortInfo Inspect(const std::string& name)
{
    ComPortInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_NE(InspectCOM(name.c_str(), &info), 0);
    return info;
}

// The echo of one character, or -1 when none came.
int Echo(uint32_t baud, uint8_t sent)
{
    if (SetModCOM(baud, DataBits, NoParity, OneStopBit, DtrOn, RtsReleased) == 0)
        return -1;
    TxByteCOM(sent);
    const auto limit = std::chrono::steady_clock::now() + EchoLimit;
    while (std::chrono::steady_clock::now() < limit) {
        uint8_t byte = 0;
        uint32_t received = 0;
        if (RxDataCOM(&byte, 1, &received) == 0)
            return -1;
        if (received == 1)
            return byte;
    }
    return -1;
}

// Runs the probe (a second program on this DLL) on the port: its exit
// status, ProbeAccessBit | ProbeOpenBit.
int RunProbe(const std::string& name)
{
    return static_cast<int>(_spawnl(_P_WAIT, PORT_PROBE_PATH, PORT_PROBE_PATH, name.c_str(), nullptr));
}

class WinePortTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Port().empty())
            GTEST_SKIP() << "TERVALO_TEST_COM_PORT names no served COM port (scripts/test-windows.sh sets it)";
    }
    void TearDown() override { CloseCOM(); }
};

TEST_F(WinePortTest, InspectAgreesWithAccessAndNamesTheDevice)
{
    ComPortInfo info = Inspect(Port());
    EXPECT_EQ(info.condition, COMAPI32_PORT_FREE);
    EXPECT_EQ(info.sysError, 0);
    EXPECT_EQ(std::string(info.device), "\\\\.\\" + Port());
    EXPECT_NE(AccessCOM(Port().c_str()), 0);

    ASSERT_NE(OpenCOM(Port().c_str()), 0);
    info = Inspect(Port());
    EXPECT_EQ(info.condition, COMAPI32_PORT_HELD_HERE);
    EXPECT_EQ(info.holderPid, static_cast<int32_t>(GetCurrentProcessId()));
    EXPECT_EQ(AccessCOM(Port().c_str()), 0);
    EXPECT_EQ(LostCOM(), 0);

    CloseCOM();
    EXPECT_EQ(Inspect(Port()).condition, COMAPI32_PORT_FREE);
}

TEST_F(WinePortTest, NamesThatAreNoPortOrHaveNoDevice)
{
    struct Row {
        std::string name;
        int32_t condition;
    };
    const Row rows[] = {
        {"COM0", COMAPI32_PORT_NOT_A_PORT},
        {"COM5", COMAPI32_PORT_NOT_A_PORT},
        {"LPT1", COMAPI32_PORT_NOT_A_PORT},
        {NoPort(), COMAPI32_PORT_NO_DEVICE},
    };
    for (const Row& row : rows) {
        if (row.name.empty())
            continue;  // no unmapped port named
        EXPECT_EQ(Inspect(row.name).condition, row.condition) << row.name;
        EXPECT_EQ(AccessCOM(row.name.c_str()), 0) << row.name;
        EXPECT_EQ(OpenCOM(row.name.c_str()), 0) << row.name;
    }
}

TEST_F(WinePortTest, ResetAndSlotEchoAtTheTwoRates)
{
    ASSERT_NE(OpenCOM(Port().c_str()), 0);
    PurgeCOM();
    // The chip's presence pulse pulls some of the reset character's bits low.
    const int presence = Echo(ResetBaud, ResetByte);
    ASSERT_GE(presence, 0);
    EXPECT_NE(presence, ResetByte);
    // A write-one slot: the chip leaves the line alone.
    EXPECT_EQ(Echo(SlotBaud, Slot), Slot);
}

TEST_F(WinePortTest, RefusesWhatTheLinuxLibraryRefuses)
{
    ASSERT_NE(OpenCOM(Port().c_str()), 0);
    struct Row {
        uint32_t baud, dataBits, parity, stopBits;
        bool accepted;
    };
    const Row rows[] = {
        {SlotBaud, DataBits, NoParity, OneStopBit, true}, {ResetBaud, DataBits, NoParity, TwoStopBits, true},
        {12345, DataBits, NoParity, OneStopBit, false},   {SlotBaud, 9, NoParity, OneStopBit, false},
        {SlotBaud, DataBits, 5, OneStopBit, false},       {SlotBaud, DataBits, NoParity, OneAndAHalfStopBits, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SetModCOM(row.baud, row.dataBits, row.parity, row.stopBits, DtrOn, RtsReleased) != 0, row.accepted)
            << row.baud << ' ' << row.dataBits << ' ' << row.parity << ' ' << row.stopBits;
    }
    // A refusal leaves the port working.
    EXPECT_EQ(Echo(SlotBaud, Slot), Slot);
}

TEST_F(WinePortTest, SecondProgramIsRefusedWhileThePortIsHeld)
{
    ASSERT_NE(OpenCOM(Port().c_str()), 0);
    EXPECT_EQ(RunProbe(Port()), 0);
    CloseCOM();
    EXPECT_EQ(RunProbe(Port()), ProbeAccessBit | ProbeOpenBit);
    // The probe let go again.
    EXPECT_NE(OpenCOM(Port().c_str()), 0);
}

}  // namespace
