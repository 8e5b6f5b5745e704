// The shared library's C functions, as a program calls them, over a
// pseudo-terminal mapped to COM1 through the user's port map.
#include "ProcessPortMap.h"
#include "PtyPair.h"

#include <comapi32.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t SlotBaud = 115200;
constexpr uint32_t DataBits = 8;
constexpr uint32_t NoParity = 0;
constexpr uint32_t OneStopBit = 0;
constexpr uint32_t DtrOn = 1;
constexpr uint32_t RtsReleased = 0;
constexpr uint8_t Slot = 0xFF;
// Bounds a wait for a byte crossing the pseudo-terminal when something is
// wrong; normally it is there within microseconds.
constexpr auto TransferLimit = std::chrono::seconds(5);

bool MasterReadsSlot(int master)
{
    pollfd readable{master, POLLIN, 0};
    uint8_t byte = 0;
    const int limitMs = static_cast<int>(std::chrono::milliseconds(TransferLimit).count());
    return poll(&readable, 1, limitMs) > 0 && read(master, &byte, 1) == 1 && byte == Slot;
}

bool SlotCrosses(int master)
{
    if (SetModCOM(SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, RtsReleased) == 0)
        return false;
    TxByteCOM(Slot);
    if (!MasterReadsSlot(master) || write(master, &Slot, 1) != 1)
        return false;
    const auto limit = std::chrono::steady_clock::now() + TransferLimit;
    uint8_t byte = 0;
    uint32_t received = 0;
    while (std::chrono::steady_clock::now() < limit) {
        if (RxDataCOM(&byte, 1, &received) == 0)
            return false;
        if (received == 1)
            return byte == Slot;
    }
    return false;
}

ComPortInfo Inspect(const char* name)
{
    ComPortInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_NE(InspectCOM(name, &info), 0);
    return info;
}

class CFunctionsTest : public testing::Test {
protected:
    CFunctionsTest() { MapProcessPort("COM1", pty_.SlavePath()); }
    ~CFunctionsTest() override { CloseCOM(); }

    PtyPair pty_;
};

TEST_F(CFunctionsTest, InspectAgreesWithAccessAndNamesTheDevice)
{
    EXPECT_EQ(InspectCOM("COM1", nullptr), 0);
    EXPECT_EQ(LostCOM(), 0) << "no port open";

    ComPortInfo info = Inspect("COM1");
    EXPECT_EQ(info.condition, COMAPI32_PORT_FREE);
    EXPECT_EQ(info.sysError, 0);
    EXPECT_EQ(info.holderPid, 0);
    EXPECT_STREQ(info.device, pty_.SlavePath().c_str());
    EXPECT_NE(AccessCOM("COM1"), 0);

    ASSERT_NE(OpenCOM("COM1"), 0);
    info = Inspect("COM1");
    EXPECT_EQ(info.condition, COMAPI32_PORT_HELD_HERE);
    EXPECT_EQ(info.holderPid, getpid());
    EXPECT_EQ(AccessCOM("COM1"), 0);

    info = Inspect(nullptr);
    EXPECT_EQ(info.condition, COMAPI32_PORT_NOT_A_PORT);
    EXPECT_STREQ(info.device, "");
}

// The far end goes away mid-use, as an adapter pulled out; a new device is
// mapped to the port, as one plugged in again.
TEST_F(CFunctionsTest, APulledDeviceIsLostUntilClosedAndTheNewOneOpens)
{
    ASSERT_NE(OpenCOM("COM1"), 0);
    ASSERT_TRUE(SlotCrosses(pty_.Master()));
    EXPECT_EQ(LostCOM(), 0);

    pty_.CloseMaster();
    uint8_t byte = 0;
    uint32_t received = 7;
    const auto limit = std::chrono::steady_clock::now() + TransferLimit;
    while (RxDataCOM(&byte, 1, &received) != 0 && std::chrono::steady_clock::now() < limit)
        ;
    EXPECT_EQ(received, 0u);
    EXPECT_NE(LostCOM(), 0);
    uint32_t written = 7;
    EXPECT_EQ(TxDataCOM(&Slot, 1, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(SetModCOM(SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, RtsReleased), 0);
    TxByteCOM(Slot);
    PurgeCOM();
    EXPECT_NE(LostCOM(), 0);

    PtyPair back;
    MapProcessPort("COM1", back.SlavePath());
    CloseCOM();
    EXPECT_EQ(LostCOM(), 0);
    EXPECT_NE(AccessCOM("COM1"), 0);
    const ComPortInfo info = Inspect("COM1");
    EXPECT_EQ(info.condition, COMAPI32_PORT_FREE);
    EXPECT_STREQ(info.device, back.SlavePath().c_str());

    ASSERT_NE(OpenCOM("COM1"), 0);
    EXPECT_TRUE(SlotCrosses(back.Master()));
    EXPECT_EQ(LostCOM(), 0);
}

}  // namespace
