// What qemu-user 7.2 leaves out of Linux, filled in inside the emulated
// process before qemu sees the call, so that the arm64 test programs run
// their serial-port and QProcess cases on an amd64 machine. Preloaded only
// into the cross build's tests (scripts/test-arm64.sh); never installed.
// Each gap is filled with calls qemu does emulate, so what a test sees is
// still the host kernel's answer:
// - TCGETS2, TCSETS2, TCSETSW2, TCSETSF2 (termios2: the framing with the rate
//   in numbers): through TCGETS and TCSETS*, whose struct is termios2's first
//   part; the rates go to and from the baud code in c_cflag. A rate with no
//   code (BOTHER) cannot cross and is refused.
// - TIOCGEXCL (is the tty exclusive?): qemu passes TIOCEXCL and TIOCNXCL on
//   but cannot ask. The tty is opened again through /proc/self/fd without
//   CAP_SYS_ADMIN for that moment: the kernel refuses an exclusive tty's
//   second open with EBUSY.
// - clone(CLONE_PIDFD), which qemu refuses: Qt's QProcess tells whether the
//   kernel has pidfds by waitid(P_PIDFD) on a closed descriptor, which qemu
//   hands to the host kernel, and then starts nothing. Refusing P_PIDFD, as
//   a kernel before 5.4 does, makes Qt fork and watch SIGCHLD instead.
#define _GNU_SOURCE
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#    define P_PIDFD 3
#endif

typedef int (*IoctlFunction)(int, unsigned long, ...);
typedef long (*SyscallFunction)(long, ...);

// The C library's own function of that name (ISO C has no cast from the
// object pointer dlsym gives to a function pointer; POSIX makes the bytes one).
static void Next(const char* name, void* function, size_t size)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    memcpy(function, &symbol, size);
}

static IoctlFunction RealIoctl(void)
{
    static IoctlFunction real;
    if (real == NULL)
        Next("ioctl", &real, sizeof real);
    return real;
}

static SyscallFunction RealSyscall(void)
{
    static SyscallFunction real;
    if (real == NULL)
        Next("syscall", &real, sizeof real);
    return real;
}

static const struct {
    speed_t code;
    speed_t rate;
} Rates[] = {
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
};
enum { RateCount = sizeof Rates / sizeof Rates[0] };

// The rate of a baud code; a code with no rate (BOTHER) gives 0.
static speed_t RateOfCode(speed_t code)
{
    for (int i = 0; i < RateCount; ++i) {
        if (Rates[i].code == code)
            return Rates[i].rate;
    }
    return 0;
}

// The baud code of a rate, or BOTHER when it has none.
static speed_t CodeOfRate(speed_t rate)
{
    for (int i = 0; i < RateCount; ++i) {
        if (Rates[i].rate == rate)
            return Rates[i].code;
    }
    return BOTHER;
}

static int GetTermios2(int fd, struct termios2* settings)
{
    if (RealIoctl()(fd, TCGETS, settings) != 0)
        return -1;
    const speed_t output = settings->c_cflag & CBAUD;
    const speed_t input = (settings->c_cflag & CIBAUD) >> IBSHIFT;
    settings->c_ospeed = RateOfCode(output);
    // An input code of 0 means "as the output", as the kernel reads it.
    settings->c_ispeed = input == B0 ? settings->c_ospeed : RateOfCode(input);
    return 0;
}

static int SetTermios2(int fd, unsigned long request, const struct termios2* wanted)
{
    struct termios2 settings = *wanted;
    if ((settings.c_cflag & CBAUD) == BOTHER) {
        const speed_t code = CodeOfRate(settings.c_ospeed);
        if (code == BOTHER) {
            errno = EINVAL;
            return -1;
        }
        settings.c_cflag = (settings.c_cflag & ~CBAUD) | code;
    }
    if (((settings.c_cflag & CIBAUD) >> IBSHIFT) == BOTHER) {
        const speed_t code = CodeOfRate(settings.c_ispeed);
        if (code == BOTHER) {
            errno = EINVAL;
            return -1;
        }
        settings.c_cflag = (settings.c_cflag & ~CIBAUD) | (code << IBSHIFT);
    }
    const unsigned long classic = request == TCSETS2 ? TCSETS : request == TCSETSW2 ? TCSETSW : TCSETSF;
    return RealIoctl()(fd, classic, &settings);
}

static int CapabilitySysAdmin(int on)
{
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    if (RealSyscall()(SYS_capget, &header, data) != 0)
        return 0;
    const __u32 bit = 1U << CAP_SYS_ADMIN;
    const int had = (data[0].effective & bit) != 0;
    if (had != on) {
        data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
        (void)RealSyscall()(SYS_capset, &header, data);
    }
    return had;
}

static int GetExclusive(int fd, int* exclusive)
{
    struct termios2 settings;
    if (RealIoctl()(fd, TCGETS, &settings) != 0)
        return -1;  // not a tty: the kernel's own error
    char path[32];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // Capabilities are the thread's own: only this open goes without.
    const int hadSysAdmin = CapabilitySysAdmin(0);
    const int again = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    if (hadSysAdmin)
        (void)CapabilitySysAdmin(1);
    if (again >= 0) {
        close(again);
        *exclusive = 0;
        return 0;
    }
    if (openError == EBUSY) {
        *exclusive = 1;
        return 0;
    }
    errno = openError;
    return -1;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    switch (request) {
    case TCGETS2:
        return GetTermios2(fd, argument);
    case TCSETS2:
    case TCSETSW2:
    case TCSETSF2:
        return SetTermios2(fd, request, argument);
    case TIOCGEXCL:
        return GetExclusive(fd, argument);
    default:
        return RealIoctl()(fd, request, argument);
    }
}

// syscall(2) takes up to six arguments; those the caller did not pass are
// read as whatever the registers hold, which the kernel ignores, as glibc's
// own syscall() does.
long syscall(long number, ...)
{
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(arguments, long);
    va_end(arguments);
    if (number == SYS_waitid && a[0] == P_PIDFD) {
        errno = EINVAL;
        return -1;
    }
    return RealSyscall()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
