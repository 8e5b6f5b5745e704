#include "ComPort.h"

#include "PtyPair.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using comapi32::ComPort;
using comapi32::HostPaths;

namespace {

// Bounds a wait for bytes crossing the pseudo-terminal when something is
// wrong; normally they are there within microseconds.
constexpr auto TransferLimit = std::chrono::seconds(5);

std::string PidLock(long pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// Bytes a ComPort receives, gathered until `count` have come or the limit.
std::vector<uint8_t> ReceiveAll(ComPort& port, std::size_t count)
{
    std::vector<uint8_t> bytes;
    const auto limit = std::chrono::steady_clock::now() + TransferLimit;
    while (bytes.size() < count && std::chrono::steady_clock::now() < limit) {
        uint8_t chunk[64];
        uint32_t received = 0;
        port.Receive(chunk, static_cast<uint32_t>(std::min(sizeof chunk, count - bytes.size())), &received);
        bytes.insert(bytes.end(), chunk, chunk + received);
    }
    return bytes;
}

// Bytes the far end of the wire reads, until `count` have come or the limit.
std::vector<uint8_t> MasterReads(int master, std::size_t count)
{
    std::vector<uint8_t> bytes;
    pollfd readable{master, POLLIN, 0};
    const int limitMs = static_cast<int>(std::chrono::milliseconds(TransferLimit).count());
    while (bytes.size() < count && poll(&readable, 1, limitMs) > 0) {
        uint8_t chunk[64];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::vector<uint8_t> EveryByteValue()
{
    std::vector<uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

// A port map and lock directory of our own, with COM1 on a pseudo-terminal.
class ComPortTest : public testing::Test {
protected:
    ComPortTest()
    {
        std::filesystem::create_directory(dir_.File("lock"));
        Map("COM1=" + pty_.SlavePath() + "\n");
    }

    void Map(const std::string& lines) { dir_.Write("ports.conf", lines); }
    void WriteLock(const std::string& content) const { std::ofstream(LockPath()) << content; }
    HostPaths Paths(const std::string& lockDir) const { return {{dir_.File("ports.conf")}, lockDir}; }
    HostPaths Paths() const { return Paths(dir_.File("lock")); }
    std::string LockPath() const
    {
        std::string name = pty_.SlavePath().substr(std::string("/dev/").size());
        std::replace(name.begin(), name.end(), '/', '_');
        return dir_.File("lock/LCK.." + name);
    }

    ScratchDir dir_;
    PtyPair pty_;
};

TEST_F(ComPortTest, OpenLeavesARawEightNOneLineThatNeverWaits)
{
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));

    const termios line = pty_.SlaveSettings();
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(pty_.SlaveBaud(), 9600u);

    uint8_t byte = 0;
    uint32_t received = 7;  // callers do not preset the count
    EXPECT_TRUE(port.Receive(&byte, 1, &received));
    EXPECT_EQ(received, 0u);
}

TEST_F(ComPortTest, EveryByteValueCrossesUnchangedBothWays)
{
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    const std::vector<uint8_t> all = EveryByteValue();

    uint32_t written = 0;
    EXPECT_TRUE(port.Transmit(all.data(), static_cast<uint32_t>(all.size()), &written));
    EXPECT_EQ(written, all.size());
    EXPECT_EQ(MasterReads(pty_.Master(), all.size()), all);

    ASSERT_EQ(write(pty_.Master(), all.data(), all.size()), static_cast<ssize_t>(all.size()));
    EXPECT_EQ(ReceiveAll(port, all.size()), all);
}

TEST_F(ComPortTest, PurgeDropsWhatHasArrivedButNotWhatComesLater)
{
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    const uint8_t early[] = {0x11, 0x22, 0x33};
    ASSERT_EQ(write(pty_.Master(), early, sizeof early), static_cast<ssize_t>(sizeof early));
    // Once the first byte is readable the rest of the same write is too.
    ASSERT_EQ(ReceiveAll(port, 1), std::vector<uint8_t>{0x11});

    port.Purge();
    uint8_t byte = 0;
    uint32_t received = 0;
    port.Receive(&byte, 1, &received);
    EXPECT_EQ(received, 0u);

    const uint8_t late = 0x44;
    ASSERT_EQ(write(pty_.Master(), &late, 1), 1);
    EXPECT_EQ(ReceiveAll(port, 1), std::vector<uint8_t>{0x44});
}

struct ModeRow {
    const char* label;
    uint32_t baud, dataBits, parity, stopBits;
    bool accepted;
    unsigned lineBaud;  // rate seen on the line afterwards
    tcflag_t frame;     // PARODD | CSTOPB afterwards
};

class SetModeTest : public ComPortTest, public testing::WithParamInterface<ModeRow> {};

TEST_P(SetModeTest, AppliesWhatTheLineCanDoAndRefusesTheRest)
{
    const ModeRow& row = GetParam();
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.SetMode(115200, 8, 0, 0, true, false));

    // A pseudo-terminal has no modem lines; asking for them is no failure.
    EXPECT_EQ(port.SetMode(row.baud, row.dataBits, row.parity, row.stopBits, true, true), row.accepted);
    EXPECT_EQ(pty_.SlaveBaud(), row.lineBaud);
    // A pseudo-terminal always keeps eight bits and no parity, but shows the
    // rest of the framing as set.
    EXPECT_EQ(pty_.SlaveSettings().c_cflag & (PARODD | CSTOPB), row.frame);

    // A refused request leaves nothing half-remembered.
    EXPECT_TRUE(port.SetMode(9600, 8, 0, 0, true, false));
    EXPECT_EQ(pty_.SlaveBaud(), 9600u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SetModeTest,
    testing::Values(ModeRow{"reset", 9600, 8, 0, 0, true, 9600, 0},
                    ModeRow{"slot", 115200, 8, 0, 0, true, 115200, 0},
                    ModeRow{"sevenEvenTwo", 19200, 7, 2, 2, true, 19200, CSTOPB},
                    ModeRow{"odd", 57600, 8, 1, 0, true, 57600, PARODD},
                    ModeRow{"oddRate", 12345, 8, 0, 0, false, 115200, 0},
                    ModeRow{"nineBits", 9600, 9, 0, 0, false, 115200, 0},
                    ModeRow{"badParity", 9600, 8, 5, 0, false, 115200, 0},
                    ModeRow{"oneAndHalfStop", 9600, 8, 0, 1, false, 115200, 0}),
    [](const testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.label); });

// Holding a port works with lock files and without (a lock directory that
// cannot be written): the descriptor's own lock still keeps others out.
class HoldingTest : public ComPortTest, public testing::WithParamInterface<bool> {
protected:
    HostPaths HoldingPaths() const { return GetParam() ? Paths() : Paths(dir_.File("no-lock-dir")); }
};

TEST_P(HoldingTest, AHeldPortIsBusyForEveryoneUntilClosed)
{
    ComPort holder(HoldingPaths());
    ComPort other(HoldingPaths());
    EXPECT_TRUE(holder.Access("COM1"));

    ASSERT_TRUE(holder.Open("COM1"));
    EXPECT_EQ(std::filesystem::exists(LockPath()), GetParam());
    EXPECT_TRUE(pty_.SlaveExclusive());
    EXPECT_FALSE(holder.Access("COM1")) << "the port this process holds is not free";
    EXPECT_FALSE(other.Access("COM1"));
    EXPECT_FALSE(other.Open("COM1"));

    holder.Close();
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    EXPECT_FALSE(pty_.SlaveExclusive()) << "others keeping the device open must get in again";
    EXPECT_TRUE(other.Access("COM1"));
    EXPECT_TRUE(other.Open("COM1"));
}

INSTANTIATE_TEST_SUITE_P(LockDirectory, HoldingTest, testing::Bool());

TEST_F(ComPortTest, LockFileHoldsOurPid)
{
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    std::ifstream lock(LockPath());
    std::stringstream content;
    content << lock.rdbuf();
    EXPECT_EQ(content.str(), PidLock(getpid()));
}

TEST_F(ComPortTest, ATerminalProgramsDescriptorLockMakesThePortBusy)
{
    const int terminal = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(flock(terminal, LOCK_EX | LOCK_NB), 0);

    ComPort port(Paths());
    EXPECT_FALSE(port.Access("COM1"));
    EXPECT_FALSE(port.Open("COM1"));
    EXPECT_FALSE(std::filesystem::exists(LockPath())) << "a refused open leaves no lock behind";

    close(terminal);
    EXPECT_TRUE(port.Access("COM1"));
    EXPECT_TRUE(port.Open("COM1"));
}

TEST_F(ComPortTest, LiveLockFileMakesThePortBusyAStaleOneDoesNot)
{
    ComPort port(Paths());
    WriteLock(PidLock(getppid()));
    EXPECT_FALSE(port.Access("COM1"));
    EXPECT_FALSE(port.Open("COM1"));

    WriteLock("garbage\n");
    EXPECT_TRUE(port.Access("COM1"));
    ASSERT_TRUE(port.Open("COM1"));
    std::ifstream lock(LockPath());
    long pid = 0;
    lock >> pid;
    EXPECT_EQ(pid, getpid());
}

TEST_F(ComPortTest, TwoNamesOfOneDeviceShareItsLock)
{
    std::filesystem::create_symlink(pty_.SlavePath(), dir_.File("by-id-adapter"));
    Map("COM1=" + dir_.File("by-id-adapter") + "\nCOM2=" + pty_.SlavePath() + "\n");
    ComPort holder(Paths());
    ComPort other(Paths());

    ASSERT_TRUE(holder.Open("COM1"));
    EXPECT_TRUE(std::filesystem::exists(LockPath()));
    EXPECT_FALSE(holder.Access("COM2"));
    EXPECT_FALSE(other.Access("COM2"));
    EXPECT_FALSE(other.Open("COM2"));
}

TEST_F(ComPortTest, OpeningAnotherPortReleasesTheFirst)
{
    PtyPair second;
    Map("COM1=" + pty_.SlavePath() + "\nCOM2=" + second.SlavePath() + "\n");
    ComPort port(Paths());
    ComPort other(Paths());

    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.Open("COM2"));
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    EXPECT_TRUE(other.Open("COM1"));
    EXPECT_FALSE(other.Open("COM2"));
}

struct NotAPortRow {
    const char* label;
    const char* portName;
    const char* device;  // relative: inside the scratch directory
};

class NotAPortTest : public ComPortTest, public testing::WithParamInterface<NotAPortRow> {};

TEST_P(NotAPortTest, IsNeitherFreeNorOpenable)
{
    dir_.Write("plain-file", "x");
    std::filesystem::create_directory(dir_.File("a-directory"));
    const std::string device = GetParam().device[0] == '/' ? GetParam().device : dir_.File(GetParam().device);
    Map("COM2=" + device + "\n");

    ComPort port(Paths());
    EXPECT_FALSE(port.Access(GetParam().portName));
    EXPECT_FALSE(port.Open(GetParam().portName));
    EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NotAPortTest,
    testing::Values(NotAPortRow{"missing", "COM2", "no-such-device"},
                    NotAPortRow{"regularFile", "COM2", "plain-file"},
                    NotAPortRow{"directory", "COM2", "a-directory"},
                    NotAPortRow{"notATty", "COM2", "/dev/null"},
                    NotAPortRow{"nullName", nullptr, "plain-file"},
                    NotAPortRow{"fifthPort", "COM5", "plain-file"},
                    NotAPortRow{"printer", "LPT1", "plain-file"}),
    [](const testing::TestParamInfo<NotAPortRow>& info) { return std::string(info.param.label); });

TEST_F(ComPortTest, VanishedDeviceReadsNothingAndFailsQuietly)
{
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.SetMode(115200, 8, 0, 0, true, false));

    pty_.CloseMaster();

    uint8_t byte = 0;
    uint32_t received = 5;
    EXPECT_FALSE(port.Receive(&byte, 1, &received));
    EXPECT_EQ(received, 0u);
    EXPECT_FALSE(port.IsAlive());

    uint32_t written = 5;
    const uint8_t slot = 0xFF;
    EXPECT_FALSE(port.Transmit(&slot, 1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(port.SetMode(9600, 8, 0, 0, true, false));
    port.Purge();
    received = 5;
    port.Receive(&byte, 1, &received);
    EXPECT_EQ(received, 0u);

    port.Close();
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    port.Close();
}

TEST_F(ComPortTest, EverythingIsHarmlessWithNoPortOpen)
{
    ComPort port(Paths());
    port.Close();
    port.Purge();
    uint8_t byte = 0x5A;
    uint32_t count = 9;
    EXPECT_FALSE(port.SetMode(9600, 8, 0, 0, true, false));
    EXPECT_FALSE(port.Transmit(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    count = 9;
    EXPECT_FALSE(port.Receive(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
