// Linux ttys: the kernel's own termios2 for the framing, modem-line ioctls
// for DTR and RTS, conventional lock files plus flock() and TIOCEXCL for
// holding a port. The C library's termios functions are not used: its
// tcsetattr() reads the settings back twice around every change, and the
// rate changes on every reset and byte of the bus.
#include "SerialOs.h"

#include "LockFile.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace comapi32::os {

struct Device {
    int fd = -1;
    dev_t rdev = 0;
    termios2 settings{};               // as last set on the device
    bool hasModemLines = true;         // false once the driver said it has none
    std::optional<LockFile> lockFile;  // absent when the lock directory is not writable
};

namespace {

constexpr char DefaultDevicePrefix[] = "/dev/ttyS";
constexpr char SystemPortMap[] = "/etc/comapi32/ports.conf";
constexpr char UserPortMap[] = "/comapi32/ports.conf";
constexpr char UserConfigDefault[] = "/.config";
constexpr std::array<const char*, 2> LockDirs = {"/run/lock", "/var/lock"};
constexpr char SysfsCharDevices[] = "/sys/dev/char/";
constexpr char TtySubsystem[] = "tty";
constexpr char ProcLocks[] = "/proc/locks";
// A UART whose probe found no chip: the kernel still creates ttyS nodes for
// the legacy ports of a PC that has none.
constexpr int PortTypeUnknown = 0;
// How long a write may wait for room in the driver's buffer. Our writes are a
// byte or a few; a full buffer means a stuck device.
constexpr int WriteRoomWaitMs = 100;
// Speed the port is given when it is opened, until the first SetLine.
constexpr uint32_t OpenBaud = 9600;

// Parity and stop-bit codes of the public header.
constexpr uint32_t ParityNone = 0;
constexpr uint32_t ParityOdd = 1;
constexpr uint32_t ParityEven = 2;
constexpr uint32_t ParityMark = 3;
constexpr uint32_t ParitySpace = 4;
constexpr uint32_t StopBitsOne = 0;
constexpr uint32_t StopBitsTwo = 2;

struct BaudCode {
    uint32_t baud;
    speed_t code;
};
constexpr std::array<BaudCode, 19> BaudCodes = {{
    {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},       {2400, B2400},
    {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600}, {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000},
}};

std::optional<speed_t> SpeedCode(uint32_t baud)
{
    for (const auto& entry : BaudCodes) {
        if (entry.baud == baud)
            return entry.code;
    }
    return std::nullopt;
}

std::optional<tcflag_t> SizeFlag(uint32_t dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return std::nullopt;
    }
}

std::optional<tcflag_t> ParityFlags(uint32_t parity)
{
    switch (parity) {
    case ParityNone:
        return tcflag_t{0};
    case ParityOdd:
        return tcflag_t{PARENB | PARODD};
    case ParityEven:
        return tcflag_t{PARENB};
    case ParityMark:
        return tcflag_t{PARENB | CMSPAR | PARODD};
    case ParitySpace:
        return tcflag_t{PARENB | CMSPAR};
    default:
        return std::nullopt;
    }
}

std::optional<tcflag_t> StopFlags(uint32_t stopBits)
{
    switch (stopBits) {
    case StopBitsOne:
        return tcflag_t{0};
    case StopBitsTwo:
        return tcflag_t{CSTOPB};
    default:
        return std::nullopt;  // one and a half: not on a tty
    }
}

// The errors a vanished device gives: pulled USB adapter, hung-up tty,
// closed pseudo-terminal master.
bool DeviceGone(int error)
{
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF;
}

Status Failure()
{
    return DeviceGone(errno) ? Status::Gone : Status::Failed;
}

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string result(real);
    std::free(real);
    return result;
}

std::string SysfsEntry(dev_t rdev)
{
    std::ostringstream path;
    path << SysfsCharDevices << major(rdev) << ':' << minor(rdev);
    return path.str();
}

// What sysfs says of a character device.
enum class DeviceKind {
    Serial,  // a tty with a UART behind it, or one sysfs does not list
    NotTty,  // some other kind of device
    NoUart   // a UART node whose probe found no chip
};

// Devices that sysfs does not list (pseudo-terminals, or no sysfs at all)
// get the benefit of the doubt; opening them will show.
DeviceKind KindOf(dev_t rdev)
{
    const std::string entry = SysfsEntry(rdev);
    struct stat st {};
    if (stat(entry.c_str(), &st) != 0)
        return DeviceKind::Serial;
    const std::string subsystem = RealPath(entry + "/subsystem");
    const auto slash = subsystem.find_last_of('/');
    if (slash == std::string::npos || subsystem.substr(slash + 1) != TtySubsystem)
        return DeviceKind::NotTty;
    std::ifstream typeFile(entry + "/type");
    int type = 0;
    if (typeFile >> type && type == PortTypeUnknown)
        return DeviceKind::NoUart;
    return DeviceKind::Serial;
}

// Whether any process has a flock() or fcntl() lock on the device node: the
// way terminal programs and other copies of this library hold a port
// without lock files. Read from the kernel's table, so nothing is opened.
// The holder's PID, 0 when the kernel does not name one (an open file
// description lock shows -1).
std::optional<pid_t> NodeLocker(const struct stat& node)
{
    std::ifstream locks(ProcLocks);
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1b:3 0 EOF"; waiters start "1: ->".
        std::istringstream fields(line);
        std::string id, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> id >> kind) || kind == "->")
            continue;
        if (!(fields >> mode >> access >> pid >> where))
            continue;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%lu", &devMajor, &devMinor, &inode) != 3)
            continue;
        if (devMajor == major(node.st_dev) && devMinor == minor(node.st_dev) && inode == node.st_ino)
            return static_cast<pid_t>(pid > 0 ? pid : 0);
    }
    return std::nullopt;
}

// Why a path could not be followed to a device.
PortState PathFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return {COMAPI32_PORT_NO_DEVICE, error, 0};
    case EACCES:
    case EPERM:
    case EROFS:
        return {COMAPI32_PORT_NO_PERMISSION, error, 0};
    default:
        return {COMAPI32_PORT_ERROR, error, 0};
    }
}

PortState HeldBy(pid_t pid)
{
    return {COMAPI32_PORT_HELD, EBUSY, static_cast<int32_t>(pid)};
}

// USB-serial chips otherwise hold received bytes for up to 16 ms before
// passing them on, longer than several slots' worth of echo. Drivers that do
// not know the request simply refuse it.
void RequestLowLatency(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &serial);
}

bool MakeRaw(Device& device)
{
    termios2 settings{};
    if (ioctl(device.fd, TCGETS2, &settings) != 0)
        return false;  // not a tty
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    settings.c_cflag |= CS8 | CLOCAL | CREAD | *SpeedCode(OpenBaud);
    settings.c_ispeed = settings.c_ospeed = OpenBaud;
    // VMIN 1 with O_NONBLOCK: a read with nothing to give fails with EAGAIN
    // at once, so a read of 0 bytes means a hung-up device. (VMIN 0 would
    // give 0 for both.)
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (ioctl(device.fd, TCSETS2, &settings) != 0)
        return false;
    device.settings = settings;
    return true;
}

}  // namespace

void DeviceCloser::operator()(Device* device) const
{
    if (device->fd >= 0) {
        // Pending output of a dead or stuck device would hold close() for
        // the driver's closing wait (30 s by default).
        (void)ioctl(device->fd, TCFLSH, TCOFLUSH);
        // The exclusive flag belongs to the tty, not to our descriptor: left
        // set, it would lock everyone out for as long as anybody else keeps
        // the device open.
        (void)ioctl(device->fd, TIOCNXCL);
        close(device->fd);
    }
    delete device;  // releases the lock file last, after the device is free
}

std::string DefaultDevicePath(int port)
{
    return DefaultDevicePrefix + std::to_string(port - 1);
}

PortState Inspect(const std::string& path, const HostPaths& paths, const Device* held)
{
    errno = 0;
    const std::string real = RealPath(path);
    if (real.empty())
        return PathFailure(errno);
    struct stat node {};
    if (stat(real.c_str(), &node) != 0)
        return PathFailure(errno);
    if (!S_ISCHR(node.st_mode))
        return {COMAPI32_PORT_NOT_SERIAL, 0, 0};
    if (held != nullptr && held->rdev == node.st_rdev)
        return {COMAPI32_PORT_HELD_HERE, EBUSY, static_cast<int32_t>(getpid())};
    switch (KindOf(node.st_rdev)) {
    case DeviceKind::Serial:
        break;
    case DeviceKind::NotTty:
        return {COMAPI32_PORT_NOT_SERIAL, 0, 0};
    case DeviceKind::NoUart:
        return {COMAPI32_PORT_NO_DEVICE, ENODEV, 0};
    }
    if (access(real.c_str(), R_OK | W_OK) != 0)
        return PathFailure(errno);
    if (!paths.lockDir.empty()) {
        if (const LockFile::Holding lock = LockFile(paths.lockDir, real).Holder(); lock.held)
            return HeldBy(lock.pid);
    }
    if (const auto locker = NodeLocker(node))
        return HeldBy(*locker);
    return {COMAPI32_PORT_FREE, 0, 0};
}

DeviceHandle Open(const std::string& path, const HostPaths& paths)
{
    const std::string real = RealPath(path);
    struct stat node {};
    if (real.empty() || stat(real.c_str(), &node) != 0 || !S_ISCHR(node.st_mode))
        return nullptr;
    if (KindOf(node.st_rdev) != DeviceKind::Serial)
        return nullptr;

    DeviceHandle device(new Device);
    device->rdev = node.st_rdev;
    if (!paths.lockDir.empty()) {
        device->lockFile.emplace(paths.lockDir, real);
        switch (device->lockFile->Acquire()) {
        case LockFile::Result::Taken:
            break;
        case LockFile::Result::Held:
            return nullptr;
        // Some systems keep the lock directory for a group we are not in;
        // flock() below still keeps other copies out.
        case LockFile::Result::Unavailable:
            device->lockFile.reset();
            break;
        }
    }

    // Opening raises DTR and RTS; nothing to be done about that, which is
    // why AccessCOM never opens.
    device->fd = open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device->fd < 0)
        return nullptr;
    if (flock(device->fd, LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    // Further opens fail with EBUSY, except for root.
    (void)ioctl(device->fd, TIOCEXCL);
    if (!MakeRaw(*device))
        return nullptr;
    RequestLowLatency(device->fd);
    (void)ioctl(device->fd, TCFLSH, TCIOFLUSH);
    return device;
}

Status SetLine(Device& device, const LineSettings& line)
{
    const auto speed = SpeedCode(line.baud);
    const auto size = SizeFlag(line.dataBits);
    const auto parity = ParityFlags(line.parity);
    const auto stop = StopFlags(line.stopBits);
    if (!speed || !size || !parity || !stop)
        return Status::Failed;

    termios2 settings = device.settings;
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CIBAUD);
    settings.c_cflag |= *size | *parity | *stop | *speed;
    settings.c_ispeed = settings.c_ospeed = line.baud;
    // At once, not after draining: the link only switches rate once the echo
    // of the last character is back, so nothing is on the wire.
    if (ioctl(device.fd, TCSETS2, &settings) != 0)
        return Failure();
    device.settings = settings;
    return Status::Ok;
}

Status SetModemLines(Device& device, unsigned raise, unsigned lower)
{
    if (!device.hasModemLines)
        return Status::Ok;
    const auto toTiocm = [](unsigned lines) {
        return ((lines & Dtr) != 0 ? TIOCM_DTR : 0) | ((lines & Rts) != 0 ? TIOCM_RTS : 0);
    };
    // TIOCMBIS/TIOCMBIC rather than TIOCMSET: the latter would also clear
    // OUT2, which gates the interrupt of a PC's on-board UART.
    for (const auto& [request, lines] : {std::pair{TIOCMBIS, raise}, std::pair{TIOCMBIC, lower}}) {
        const int bits = toTiocm(lines);
        if (bits == 0)
            continue;
        if (ioctl(device.fd, request, &bits) != 0) {
            if (errno == ENOTTY || errno == EINVAL) {
                device.hasModemLines = false;  // a pseudo-terminal
                return Status::Ok;
            }
            return Failure();
        }
    }
    return Status::Ok;
}

Status Purge(Device& device)
{
    return ioctl(device.fd, TCFLSH, TCIFLUSH) == 0 ? Status::Ok : Failure();
}

Status Write(Device& device, const uint8_t* data, std::size_t length, std::size_t& done)
{
    done = 0;
    while (done < length) {
        const ssize_t n = write(device.fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd room{device.fd, POLLOUT, 0};
            if (poll(&room, 1, WriteRoomWaitMs) > 0 && (room.revents & POLLOUT) != 0)
                continue;
            return (room.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Status::Gone : Status::Failed;
        }
        return n == 0 ? Status::Failed : Failure();
    }
    return Status::Ok;
}

Status Read(Device& device, uint8_t* buffer, std::size_t length, std::size_t& done)
{
    done = 0;
    for (;;) {
        const ssize_t n = read(device.fd, buffer, length);
        if (n > 0) {
            done = static_cast<std::size_t>(n);
            return Status::Ok;
        }
        if (n == 0)
            return Status::Gone;  // hung up: see MakeRaw
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return Status::Ok;
        return Failure();
    }
}

}  // namespace comapi32::os

namespace comapi32 {

HostPaths HostPaths::Default()
{
    HostPaths paths;
    paths.portMapFiles.push_back(os::SystemPortMap);
    // The user's file overrides the system one, port by port.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        paths.portMapFiles.push_back(std::string(configHome) + os::UserPortMap);
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home != nullptr && home[0] != '\0')
            paths.portMapFiles.push_back(std::string(home) + os::UserConfigDefault + os::UserPortMap);
    }
    for (const char* dir : os::LockDirs) {
        struct stat st {};
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
            paths.lockDir = dir;
            break;
        }
    }
    return paths;
}

}  // namespace comapi32
