// The session over the real serial library and the kernel's tty path: a
// pseudo-terminal with an emulated adapter and chip on its master side, which
// is closed in the middle of a measurement as when a USB adapter is pulled.
#include "ProgrammerSession.h"

#include "ComApiSerialAdapter.h"
#include "ProcessPortMap.h"
#include "PtyChipEmulator.h"
#include "RecordingNotifier.h"
#include "RecordingView.h"
#include "VirtualCycleTimers.h"
#include "YieldingClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int MaxTicks = 12;

class SessionOverTtyTest : public testing::Test {
protected:
    SessionOverTtyTest() { MapProcessPort("COM1", emulator_->SlavePath()); }
    ~SessionOverTtyTest() override { adapter_.CloseCOM(); }

    std::unique_ptr<PtyChipEmulator> emulator_ = std::make_unique<PtyChipEmulator>();
    QTemporaryDir dir_;
    ComApiSerialAdapter adapter_;
    YieldingClock clock_;
    RecordingNotifier notifier_;
    VirtualCycleTimers timers_;
    RecordingView view_;
    ProgrammerSession session_{{adapter_, clock_, notifier_, timers_, dir_.path().toStdString()}, view_};
};

TEST_F(SessionOverTtyTest, AnAdapterPulledMidCycleIsNoticedAndComesBack)
{
    emulator_->SetMemory({25, 18, 0x02});
    session_.OpenPort(1);
    ASSERT_TRUE(view_.calls.contains("thresholds 25 18"));
    session_.StartMeasuring();
    // Gone during the conversion command of the first cycle: the reset is
    // character 0 of it.
    emulator_->VanishAt(emulator_->Characters().size() + 3);

    int ticks = 0;
    while (session_.Measuring() && ticks < MaxTicks) {
        session_.Tick();
        ++ticks;
    }
    EXPECT_FALSE(session_.Measuring());
    EXPECT_EQ(view_.Filtered("error"), QStringList{"error Port COM1 is not available."});
    EXPECT_TRUE(view_.lastErrorDetail.startsWith(QString::fromStdString(emulator_->SlavePath()) + ": "))
        << view_.lastErrorDetail.toStdString();
    EXPECT_EQ(session_.State().CurrentPort, 0);
    EXPECT_EQ(session_.PortToRemember(), 1);
    EXPECT_FALSE(timers_.nextTick.has_value());

    // Plugged in again, under a new device node the map now names.
    emulator_ = std::make_unique<PtyChipEmulator>();
    emulator_->SetMemory({30, 20, 0x02});
    MapProcessPort("COM1", emulator_->SlavePath());
    view_.Take();
    session_.PortsChanged();
    EXPECT_TRUE(view_.Take().contains("port 1 free"));
    session_.ChoosePort(1);
    EXPECT_EQ(session_.State().CurrentPort, 1);
    EXPECT_TRUE(view_.calls.contains("thresholds 30 20"));
    EXPECT_TRUE(view_.Filtered("error").isEmpty());
}

}  // namespace
