#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The session thread's wait on the broker's socket, and the wake another
// thread gives it: one file per system (BrokerWaitPosix.cpp with poll and an
// eventfd, BrokerWaitWindows.cpp with WSAPoll and a loopback datagram
// socket, as Windows has no eventfd and cannot poll an event beside a
// socket).
class BrokerWait {
public:
    BrokerWait();
    ~BrokerWait();
    BrokerWait(const BrokerWait&) = delete;
    BrokerWait& operator=(const BrokerWait&) = delete;

    // Waits up to wait (a negative socket: for the wake alone) until the
    // socket can be read (or has closed or failed), can be written when
    // wantWrite, or Wake was called; a wake is used up by the wait that sees
    // it. True when the socket is readable.
    bool Wait(int socket, bool wantWrite, std::chrono::milliseconds wait);
    // Any thread.
    void Wake();

    // The text of an errno value that libmosquitto left, in the system's words
    // (on Windows it leaves Winsock's codes there).
    static std::string ErrorText(int error);

private:
    std::intptr_t wake_ = -1;
};
