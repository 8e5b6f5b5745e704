// The program's link layer over comapi32.dll on a Windows COM port: under
// wine one of wine's ports, mapped to a pseudo-terminal with the chip
// emulator on its far side (scripts/test-windows.sh serves it). The port
// comes in TERVALO_TEST_COM_PORT, the chip's thresholds in
// TERVALO_TEST_CHIP_TH and TERVALO_TEST_CHIP_TL (whole degrees, its memory
// with POL set, so they are in user order).
#include "ComApiSerialAdapter.h"
#include "LinkTiming.h"
#include "OneWireLink.h"
#include "SteadyClock.h"
#include "ThermometerChip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Readings in a row that must all come back whole.
constexpr int Reads = 20;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::optional<uint8_t> Degrees(const char* name)
{
    const std::string text = Environment(name);
    if (text.empty())
        return std::nullopt;
    return static_cast<uint8_t>(static_cast<int8_t>(std::stoi(text)));
}

class WineComLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        port_ = Environment("TERVALO_TEST_COM_PORT");
        th_ = Degrees("TERVALO_TEST_CHIP_TH");
        tl_ = Degrees("TERVALO_TEST_CHIP_TL");
        if (port_.empty() || !th_ || !tl_)
            GTEST_SKIP() << "no served COM port and chip named (scripts/test-windows.sh names them)";
    }
    void TearDown() override { adapter_.CloseCOM(); }

    bool OpenPort()
    {
        adapter_.CloseCOM();
        if (!adapter_.OpenCOM(port_))
            return false;
        link_.PortOpened();
        return true;
    }

    std::optional<Thresholds> ReadSettings()
    {
        const ThermometerChip::SettingsRead read = chip_.ReadChipSettings({});
        if (!read.complete)
            return std::nullopt;
        return read.thresholds;
    }

    std::string port_;
    std::optional<uint8_t> th_, tl_;
    ComApiSerialAdapter adapter_;
    SteadyClock clock_;
    OneWireLink link_{adapter_, clock_};
    ThermometerChip chip_{link_, clock_};
};

TEST_F(WineComLinkTest, ThresholdsArriveThroughTheComPort)
{
    ASSERT_TRUE(OpenPort());
    for (int i = 0; i < Reads; ++i) {
        const std::optional<Thresholds> read = ReadSettings();
        ASSERT_TRUE(read) << "read " << i;
        EXPECT_EQ(read->th, *th_) << "read " << i;
        EXPECT_EQ(read->tl, *tl_) << "read " << i;
    }
    EXPECT_TRUE(link_.ChipPresent());
    EXPECT_FALSE(adapter_.LostCOM());
}

TEST_F(WineComLinkTest, HeldPortIsReportedAndReopenedPortStillWorks)
{
    ASSERT_TRUE(adapter_.AccessCOM(port_));
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(adapter_.AccessCOM(port_));
    const std::optional<PortDiagnosis> held = adapter_.InspectCOM(port_);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->condition, PortDiagnosis::Condition::HeldHere);

    ASSERT_TRUE(OpenPort());
    const std::optional<Thresholds> read = ReadSettings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->th, *th_);
}

}  // namespace
