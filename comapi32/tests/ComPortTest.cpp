#include "ComPort.h"

#include "PtyPair.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using comapi32::ComPort;
using comapi32::HostPaths;

namespace {

// Bounds a wait for bytes crossing the pseudo-terminal when something is
// wrong; normally they are there within microseconds.
constexpr auto TransferLimit = std::chrono::seconds(5);

// A PID no process can have: one above the kernel's limit.
long DeadPid()
{
    long max = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max > 0 ? max + 1 : 0x7fffffffL;
}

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

INSTANTIATE_TEST_SUITE_P(Modes, SetModeTest,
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

    WriteLock(PidLock(DeadPid()));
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
    testing::Values(NotAPortRow{"missing", "COM2", "no-such-device"}, NotAPortRow{"regularFile", "COM2", "plain-file"},
                    NotAPortRow{"directory", "COM2", "a-directory"}, NotAPortRow{"notATty", "COM2", "/dev/null"},
                    NotAPortRow{"nullName", nullptr, "plain-file"}, NotAPortRow{"fifthPort", "COM5", "plain-file"},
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

// A second process that holds the device by flock(), as a terminal program
// does, until the object goes.
class FlockingChild {
public:
    explicit FlockingChild(const std::string& device)
    {
        int ready[2];
        int release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'F';
            (void)!write(ready[1], &locked, 1);
            char done = 0;
            (void)!read(release[0], &done, 1);  // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char locked = 0;
        locked_ = pid_ > 0 && read(ready[0], &locked, 1) == 1 && locked == 'L';
        close(ready[0]);
    }
    ~FlockingChild()
    {
        if (release_ >= 0)
            close(release_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    FlockingChild(const FlockingChild&) = delete;
    FlockingChild& operator=(const FlockingChild&) = delete;

    bool Locked() const { return locked_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

// What stands behind COM1 (or the name asked for) when InspectCOM looks.
enum class Situation {
    Free,
    Missing,
    RegularFile,
    Directory,
    NotATty,
    NotAPortName,
    HeldHere,
    OwnPidLock,
    ParentLock,
    UnreadableLockNew,
    DeadLock,
    FlockInOtherProcess,
    NoPermission
};
enum class Holder { None, Self, Parent, Child };

struct InspectRow {
    const char* label;
    Situation situation;
    int32_t condition;
    int32_t sysError;
    Holder holder;
};

class InspectTest : public ComPortTest, public testing::WithParamInterface<InspectRow> {};

TEST_P(InspectTest, SaysWhyAndAgreesWithAccess)
{
    const InspectRow& row = GetParam();
    if (row.situation == Situation::NoPermission && geteuid() == 0)
        GTEST_SKIP() << "root may use any device";
    ComPort port(Paths());
    std::optional<FlockingChild> child;
    std::string device = pty_.SlavePath();
    const char* name = "COM1";
    switch (row.situation) {
    case Situation::Free:
        break;
    case Situation::Missing:
        device = dir_.File("no-such-device");
        break;
    case Situation::RegularFile:
        device = dir_.Write("plain-file", "x");
        break;
    case Situation::Directory:
        device = dir_.Path();
        break;
    case Situation::NotATty:
        device = "/dev/null";
        break;
    case Situation::NotAPortName:
        name = "COM5";
        break;
    case Situation::HeldHere:
        ASSERT_TRUE(port.Open("COM1"));
        break;
    case Situation::OwnPidLock:
        WriteLock(PidLock(getpid()));
        break;
    case Situation::ParentLock:
        WriteLock(PidLock(getppid()) + " minicom alice\n");
        break;
    case Situation::UnreadableLockNew:
        WriteLock("something else\n");
        break;
    case Situation::DeadLock:
        WriteLock(PidLock(DeadPid()));
        break;
    case Situation::FlockInOtherProcess:
        child.emplace(pty_.SlavePath());
        ASSERT_TRUE(child->Locked());
        break;
    case Situation::NoPermission:
        std::filesystem::permissions(device, std::filesystem::perms::none);
        break;
    }
    Map(std::string("COM1=") + device + "\n");

    ComPortInfo info{};
    std::memset(&info, 0x5A, sizeof info);  // every field is written
    port.Inspect(name, info);
    EXPECT_EQ(info.condition, row.condition);
    EXPECT_EQ(info.sysError, row.sysError);
    const pid_t holder = row.holder == Holder::Self     ? getpid()
                         : row.holder == Holder::Parent ? getppid()
                         : row.holder == Holder::Child  ? child->Pid()
                                                        : 0;
    EXPECT_EQ(info.holderPid, holder);
    EXPECT_STREQ(info.device, row.situation == Situation::NotAPortName ? "" : device.c_str());
    EXPECT_EQ(port.Access(name), row.condition == COMAPI32_PORT_FREE);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, InspectTest,
    testing::Values(
        InspectRow{"free", Situation::Free, COMAPI32_PORT_FREE, 0, Holder::None},
        InspectRow{"missing", Situation::Missing, COMAPI32_PORT_NO_DEVICE, ENOENT, Holder::None},
        InspectRow{"regularFile", Situation::RegularFile, COMAPI32_PORT_NOT_SERIAL, 0, Holder::None},
        InspectRow{"directory", Situation::Directory, COMAPI32_PORT_NOT_SERIAL, 0, Holder::None},
        InspectRow{"notATty", Situation::NotATty, COMAPI32_PORT_NOT_SERIAL, 0, Holder::None},
        InspectRow{"notAPortName", Situation::NotAPortName, COMAPI32_PORT_NOT_A_PORT, 0, Holder::None},
        InspectRow{"heldHere", Situation::HeldHere, COMAPI32_PORT_HELD_HERE, EBUSY, Holder::Self},
        // Another object of this process: held, though not by the port
        // asked.
        InspectRow{"ownPidLock", Situation::OwnPidLock, COMAPI32_PORT_HELD, EBUSY, Holder::Self},
        InspectRow{"parentLock", Situation::ParentLock, COMAPI32_PORT_HELD, EBUSY, Holder::Parent},
        InspectRow{"unreadableLock", Situation::UnreadableLockNew, COMAPI32_PORT_HELD, EBUSY, Holder::None},
        InspectRow{"deadLock", Situation::DeadLock, COMAPI32_PORT_FREE, 0, Holder::None},
        InspectRow{"flockElsewhere", Situation::FlockInOtherProcess, COMAPI32_PORT_HELD, EBUSY, Holder::Child},
        InspectRow{"noPermission", Situation::NoPermission, COMAPI32_PORT_NO_PERMISSION, EACCES, Holder::None}),
    [](const testing::TestParamInfo<InspectRow>& info) { return std::string(info.param.label); });

TEST_F(ComPortTest, InspectCutsALongDevicePathToFit)
{
    std::string device = "/dev";
    while (device.size() < 300)
        device += "/serial-by-id";
    Map("COM1=" + device + "\n");
    ComPortInfo info{};
    ComPort(Paths()).Inspect("COM1", info);
    EXPECT_EQ(info.condition, COMAPI32_PORT_NO_DEVICE);
    EXPECT_EQ(std::string(info.device), device.substr(0, sizeof info.device - 1));
}

// The device goes while the port is open: the far end hangs up and the node
// is removed, as when a USB adapter is pulled out. COM1 reaches it through
// the map directly, or through a link as /dev/serial/by-id/ gives.
class LostDeviceTest : public ComPortTest, public testing::WithParamInterface<bool> {
protected:
    void PointAt(const std::string& device)
    {
        if (!GetParam()) {
            Map("COM1=" + device + "\n");
            return;
        }
        const std::string link = dir_.File("by-id-adapter");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(device, link);
        Map("COM1=" + link + "\n");
    }
};

TEST_P(LostDeviceTest, IsLostUntilClosedThenOpensTheDeviceThatCameBack)
{
    PointAt(pty_.SlavePath());
    ComPort port(Paths());
    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.SetMode(115200, 8, 0, 0, true, false));
    const uint8_t slot = 0xFF;
    ASSERT_TRUE(port.Transmit(&slot, 1, nullptr));
    ASSERT_EQ(MasterReads(pty_.Master(), 1), std::vector<uint8_t>{slot});
    EXPECT_FALSE(port.IsLost());

    pty_.CloseMaster();
    // The first read after the character's wire time notices.
    uint8_t byte = 0;
    uint32_t received = 5;
    const auto limit = std::chrono::steady_clock::now() + TransferLimit;
    while (port.Receive(&byte, 1, &received) && std::chrono::steady_clock::now() < limit)
        EXPECT_EQ(received, 0u);
    EXPECT_EQ(received, 0u);
    EXPECT_TRUE(port.IsLost());
    // Every later call fails at once, and keeps failing.
    for (int i = 0; i < 3; ++i) {
        received = 5;
        EXPECT_FALSE(port.Receive(&byte, 1, &received));
        EXPECT_EQ(received, 0u);
        EXPECT_FALSE(port.Receive(&byte, 0, &received));
        EXPECT_FALSE(port.Transmit(&slot, 1, nullptr));
        EXPECT_FALSE(port.Transmit(&slot, 0, nullptr));
        EXPECT_FALSE(port.SetMode(9600, 8, 0, 0, true, false));
        port.Purge();
        EXPECT_TRUE(port.IsLost());
    }

    PtyPair back;
    PointAt(back.SlavePath());
    port.Close();
    EXPECT_FALSE(port.IsLost());
    EXPECT_FALSE(std::filesystem::exists(LockPath())) << "the lost device's lock is given back";
    ComPortInfo info{};
    port.Inspect("COM1", info);
    EXPECT_EQ(info.condition, COMAPI32_PORT_FREE);
    EXPECT_TRUE(port.Access("COM1"));

    ASSERT_TRUE(port.Open("COM1"));
    EXPECT_FALSE(port.IsLost());
    ASSERT_TRUE(port.SetMode(115200, 8, 0, 0, true, false));
    ASSERT_TRUE(port.Transmit(&slot, 1, nullptr));
    EXPECT_EQ(MasterReads(back.Master(), 1), std::vector<uint8_t>{slot});
    ASSERT_EQ(write(back.Master(), &slot, 1), 1);
    EXPECT_EQ(ReceiveAll(port, 1), std::vector<uint8_t>{slot});
}

INSTANTIATE_TEST_SUITE_P(Paths, LostDeviceTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "throughLink" : "direct");
});

TEST_F(ComPortTest, AMapFileThatIsNoFileNeitherBlocksNorHidesTheOthers)
{
    for (const char* special : {"fifo", "zero"}) {
        SCOPED_TRACE(special);
        ScratchDir user;
        const std::string userMap = user.File("ports.conf");
        if (std::string(special) == "fifo")
            ASSERT_EQ(mkfifo(userMap.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", userMap);
        ComPort port({{dir_.File("ports.conf"), userMap}, dir_.File("lock")});
        EXPECT_TRUE(port.Access("COM1"));
        ASSERT_TRUE(port.Open("COM1"));
        port.Close();
    }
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
    EXPECT_FALSE(port.IsLost());
}

}  // namespace
