#include "PtyChipEmulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t ReadChunk = 64;

uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

PtyChipEmulator::PtyChipEmulator()
{
    stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEvent_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    fcntl(pty_.Master(), F_SETFL, fcntl(pty_.Master(), F_GETFL) | O_NONBLOCK);
    chip_.SetSupply(true);
    thread_ = std::thread([this] { Serve(); });
}

PtyChipEmulator::~PtyChipEmulator()
{
    const uint64_t one = 1;
    (void)write(stopEvent_, &one, sizeof one);
    thread_.join();
    close(stopEvent_);
}

comvirt::ChipMemory PtyChipEmulator::Memory()
{
    std::lock_guard lock(mutex_);
    return chip_.Memory();
}

void PtyChipEmulator::SetMemory(const comvirt::ChipMemory& memory)
{
    std::lock_guard lock(mutex_);
    chip_.Memory() = memory;
}

void PtyChipEmulator::VanishAt(std::size_t characterIndex)
{
    std::lock_guard lock(mutex_);
    vanishAt_ = characterIndex;
}

std::vector<PtyChipEmulator::Character> PtyChipEmulator::Characters()
{
    std::lock_guard lock(mutex_);
    return characters_;
}

void PtyChipEmulator::SetAdapterPresent(bool present)
{
    std::lock_guard lock(mutex_);
    adapterPresent_ = present;
}

void PtyChipEmulator::SetEchoLatency(std::chrono::microseconds latency)
{
    std::lock_guard lock(mutex_);
    echoLatency_ = latency;
}

void PtyChipEmulator::SetRecording(bool on)
{
    std::lock_guard lock(mutex_);
    recording_ = on;
    characters_.clear();
}

void PtyChipEmulator::Answer(uint8_t sent)
{
    uint8_t echo = 0;
    std::chrono::microseconds latency{0};
    {
        std::lock_guard lock(mutex_);
        if (count_++ == vanishAt_) {
            pty_.CloseMaster();
            vanished_ = true;
            return;
        }
        if (!adapterPresent_)
            return;
        // Read the rate now: the library switches it between characters.
        const uint32_t baud = pty_.SlaveBaud();
        echo = chip_.OnCharacter(baud, sent, NowMs());
        if (recording_)
            characters_.push_back({baud, sent, echo});
        latency = echoLatency_;
    }
    if (latency.count() > 0)
        std::this_thread::sleep_for(latency);
    (void)write(pty_.Master(), &echo, 1);
}

void PtyChipEmulator::Serve()
{
    std::array<pollfd, 2> watched{{{pty_.Master(), POLLIN, 0}, {stopEvent_, POLLIN, 0}}};
    while (!vanished_) {
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        std::array<uint8_t, ReadChunk> sent{};
        const ssize_t n = read(pty_.Master(), sent.data(), sent.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n && !vanished_; ++i)
            Answer(sent[static_cast<std::size_t>(i)]);
    }
}
