#pragma once

#include "PtyPair.h"

#include <VirtualChip.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A pseudo-terminal whose master side acts as the one-wire adapter with a
// chip on it: every character the slave side sends comes back as the chip's
// echo, worked out at the rate the slave is set to when the character
// arrives. So the serial library runs its real tty path on the slave.
// A pseudo-terminal has no modem lines, so the chip stays powered.
class PtyChipEmulator {
public:
    // One character the adapter saw.
    struct Character {
        uint32_t baud;
        uint8_t sent;
        uint8_t echo;
    };

    // Opens the pair and starts serving; throws std::system_error when the
    // system has no pseudo-terminals to give.
    PtyChipEmulator();
    ~PtyChipEmulator();
    PtyChipEmulator(const PtyChipEmulator&) = delete;
    PtyChipEmulator& operator=(const PtyChipEmulator&) = delete;

    // The device the library opens, e.g. "/dev/pts/3".
    const std::string& SlavePath() const { return pty_.SlavePath(); }

    comvirt::ChipMemory Memory();
    void SetMemory(const comvirt::ChipMemory& memory);

    // The adapter is pulled out when the character with this index (counted
    // from 0 over every character since start-up) arrives: the master side
    // closes without echoing it, which hangs up the slave.
    void VanishAt(std::size_t characterIndex);
    bool Vanished() const { return vanished_; }

    // Without the adapter the characters sent go nowhere and nothing comes
    // back.
    void SetAdapterPresent(bool present);

    // Every echo goes back this long after its character came in, as with
    // a USB adapter, which passes input on in 1 ms frames at best.
    void SetEchoLatency(std::chrono::microseconds latency);

    // Characters seen so far, oldest first. Recording can be turned off for
    // long runs; switching clears the record.
    std::vector<Character> Characters();
    void SetRecording(bool on);

private:
    void Serve();
    void Answer(uint8_t sent);

    PtyPair pty_;
    int stopEvent_ = -1;

    std::mutex mutex_;  // guards everything below but the thread
    comvirt::VirtualChip chip_;
    std::vector<Character> characters_;
    bool recording_ = true;
    bool adapterPresent_ = true;
    std::chrono::microseconds echoLatency_{0};
    std::size_t vanishAt_ = SIZE_MAX;
    std::size_t count_ = 0;
    std::atomic<bool> vanished_{false};
    std::thread thread_;
};
