// Loads the built stand-in library the way a program does and talks to it
// only through its C functions.
#include "PortLock.h"
#include "TempDir.h"

#include <comapi32.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr uint32_t ResetBaud = 9600;
constexpr uint32_t SlotBaud = 115200;
constexpr uint8_t ResetChar = 0xF0;
constexpr uint8_t OneSlot = 0xFF;
constexpr uint8_t ZeroSlot = 0x00;
constexpr uint8_t WriteTH = 0x01;
constexpr uint32_t DataBits = 8;
constexpr uint32_t NoParity = 0;
constexpr uint32_t OneStopBit = 0;
constexpr uint32_t DtrOn = 1;
constexpr uint32_t RtsReleased = 0;
constexpr uint32_t ReadIntervalImmediate = 0xFFFFFFFF;

struct Api {
    decltype(&::AccessCOM) AccessCOM;
    decltype(&::OpenCOM) OpenCOM;
    decltype(&::CloseCOM) CloseCOM;
    decltype(&::SetCOMTo) SetCOMTo;
    decltype(&::SetModCOM) SetModCOM;
    decltype(&::PurgeCOM) PurgeCOM;
    decltype(&::TxByteCOM) TxByteCOM;
    decltype(&::TxDataCOM) TxDataCOM;
    decltype(&::RxDataCOM) RxDataCOM;
    decltype(&::InspectCOM) InspectCOM;
    decltype(&::LostCOM) LostCOM;
};

template <typename F>
void Bind(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(handle, name));
    ASSERT_NE(function, nullptr) << name;
}

class SharedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library looks its directory up at its first call.
        ::setenv("COMAPI32_VIRTUAL_DIR", (dir / "state").c_str(), 1);
        handle = ::dlopen(COMAPI32_VIRTUAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        Bind(handle, "AccessCOM", api.AccessCOM);
        Bind(handle, "OpenCOM", api.OpenCOM);
        Bind(handle, "CloseCOM", api.CloseCOM);
        Bind(handle, "SetCOMTo", api.SetCOMTo);
        Bind(handle, "SetModCOM", api.SetModCOM);
        Bind(handle, "PurgeCOM", api.PurgeCOM);
        Bind(handle, "TxByteCOM", api.TxByteCOM);
        Bind(handle, "TxDataCOM", api.TxDataCOM);
        Bind(handle, "RxDataCOM", api.RxDataCOM);
        Bind(handle, "InspectCOM", api.InspectCOM);
        Bind(handle, "LostCOM", api.LostCOM);
    }
    void TearDown() override
    {
        if (handle != nullptr) {
            api.CloseCOM();
            ::dlclose(handle);
        }
    }

    std::optional<uint8_t> Exchange(uint32_t baud, uint8_t character)
    {
        api.SetModCOM(baud, DataBits, NoParity, OneStopBit, DtrOn, RtsReleased);
        api.PurgeCOM();
        api.TxByteCOM(character);
        uint8_t echo = 0;
        uint32_t received = 99;
        api.RxDataCOM(&echo, 1, &received);
        return received == 1 ? std::optional<uint8_t>(echo) : std::nullopt;
    }
    void WriteByte(uint8_t value)
    {
        for (int bit = 0; bit < 8; ++bit)  // LSB first
            Exchange(SlotBaud, ((value >> bit) & 1) ? OneSlot : ZeroSlot);
    }

    TempDir dir;
    void* handle = nullptr;
    Api api{};
};

TEST_F(SharedLibraryTest, DefaultPortsAnswerThroughTheCFunctions)
{
    EXPECT_FALSE(api.AccessCOM("COM5"));
    EXPECT_FALSE(api.OpenCOM(nullptr));
    api.CloseCOM();

    const struct {
        const char* name;
        std::optional<uint8_t> echo;
    } rows[] = {{"COM1", 0xE0}, {"COM2", 0xE0}, {"COM3", ResetChar}, {"COM4", std::nullopt}};
    for (const auto& row : rows) {
        EXPECT_TRUE(api.AccessCOM(row.name)) << row.name;
        api.CloseCOM();
        ASSERT_TRUE(api.OpenCOM(row.name)) << row.name;
        api.SetCOMTo(ReadIntervalImmediate, 0, 0, 0, 0);
        EXPECT_EQ(Exchange(ResetBaud, ResetChar), row.echo) << row.name;
    }
}

TEST_F(SharedLibraryTest, OpenPortIsLockedAndChipWritesAreStored)
{
    ASSERT_TRUE(api.OpenCOM("COM1"));
    EXPECT_FALSE(api.AccessCOM("COM1"));
    comvirt::PortLock other(dir / "state/COM1.lock");
    EXPECT_EQ(other.Probe(), comvirt::PortLock::Outcome::Busy) << "another process would see it held";

    ASSERT_EQ(Exchange(ResetBaud, ResetChar), 0xE0);
    WriteByte(WriteTH);
    WriteByte(42);
    EXPECT_TRUE(std::filesystem::exists(dir / "state/COM1.chip"));

    api.CloseCOM();
    EXPECT_EQ(other.Probe(), comvirt::PortLock::Outcome::Taken) << "free again";
}

TEST_F(SharedLibraryTest, InspectAndLostThroughTheCFunctions)
{
    EXPECT_FALSE(api.InspectCOM("COM1", nullptr));
    ComPortInfo info{};
    ASSERT_TRUE(api.InspectCOM("COM1", &info));
    EXPECT_EQ(info.condition, COMAPI32_PORT_FREE);
    EXPECT_EQ(std::string(info.device), dir / "state/COM1");
    ASSERT_TRUE(api.InspectCOM("LPT1", &info));
    EXPECT_EQ(info.condition, COMAPI32_PORT_NOT_A_PORT);
    EXPECT_FALSE(api.LostCOM()) << "no port open";

    ASSERT_TRUE(api.OpenCOM("COM1"));
    ASSERT_TRUE(api.InspectCOM("COM1", &info));
    EXPECT_EQ(info.condition, COMAPI32_PORT_HELD_HERE);
    EXPECT_FALSE(api.LostCOM());

    // The library looks at ports.conf again while a port is in use, by its
    // own clock: give it a few of its rounds.
    std::ofstream(dir / "state/ports.conf") << "COM1=absent\n";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!api.LostCOM() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(api.LostCOM());
    uint8_t byte = 0;
    uint32_t received = 77;
    EXPECT_FALSE(api.RxDataCOM(&byte, 1, &received));
    EXPECT_EQ(received, 0u);

    std::ofstream(dir / "state/ports.conf") << "COM1=chip\n";
    api.CloseCOM();
    EXPECT_FALSE(api.LostCOM());
    ASSERT_TRUE(api.OpenCOM("COM1"));
    EXPECT_EQ(Exchange(ResetBaud, ResetChar), 0xE0);
}

}  // namespace
