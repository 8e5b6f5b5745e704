#include "PtyPair.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

constexpr std::size_t PtyNameMax = 128;

struct SpeedEntry {
    speed_t code;
    unsigned baud;
};
constexpr std::array<SpeedEntry, 8> Speeds = {{
    {B300, 300},
    {B1200, 1200},
    {B2400, 2400},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
}};

}  // namespace

PtyPair::PtyPair()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    std::array<char, PtyNameMax> name{};
    if (grantpt(master_) == 0 && unlockpt(master_) == 0 && ptsname_r(master_, name.data(), name.size()) == 0)
        slaveKeepAlive_ = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeepAlive_ < 0) {
        const int error = errno;
        close(master_);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal slave");
    }
    slavePath_ = name.data();
    // Raw from the start: nothing may translate or echo a character before
    // the device under test has set the line up.
    termios raw{};
    tcgetattr(slaveKeepAlive_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slaveKeepAlive_, TCSANOW, &raw);
}

PtyPair::~PtyPair()
{
    CloseMaster();
    close(slaveKeepAlive_);
}

termios PtyPair::SlaveSettings() const
{
    termios settings{};
    tcgetattr(master_, &settings);
    return settings;
}

unsigned PtyPair::SlaveBaud() const
{
    termios settings{};
    if (master_ < 0 || tcgetattr(master_, &settings) != 0)
        return 0;
    const speed_t code = cfgetospeed(&settings);
    for (const auto& entry : Speeds) {
        if (entry.code == code)
            return entry.baud;
    }
    return 0;
}

bool PtyPair::SlaveExclusive() const
{
    int exclusive = 0;
    return ioctl(slaveKeepAlive_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}
