// Serves an emulated adapter and chip on a pseudo-terminal until stopped, so
// that a program run elsewhere (a Windows build under wine, through one of
// wine's COM ports) talks to it over its real serial path.
// Usage: pty_chip_serve TH TL   (the chip's thresholds, whole degrees)
// Prints the slave device on a line of its own once serving; SIGINT or
// SIGTERM ends it.
#include "PtyChipEmulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

constexpr int UsageStatus = 2;

bool Degrees(const char* text, uint8_t& value)
{
    char* end = nullptr;
    const long degrees = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || degrees < -55 || degrees > 125)
        return false;
    value = static_cast<uint8_t>(static_cast<int8_t>(degrees));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    comvirt::ChipMemory memory;
    if (argc != 3 || !Degrees(argv[1], memory.th) || !Degrees(argv[2], memory.tl)) {
        std::fprintf(stderr, "usage: %s TH TL\n", argv[0]);
        return UsageStatus;
    }
    // Blocked before the serving thread starts, so that only sigwait sees them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    try {
        PtyChipEmulator emulator;
        emulator.SetMemory(memory);
        std::printf("%s\n", emulator.SlavePath().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stops, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
