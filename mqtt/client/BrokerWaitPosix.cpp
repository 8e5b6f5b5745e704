/*
 * Wakes a waiting thread through an eventfd polled beside the broker's socket: Wake adds one to
 * its counter and Wait reads the counter back to zero, so several wakes before a wait end just
 * that one.
 */
#include "BrokerWait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstring>

BrokerWait::BrokerWait() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

BrokerWait::~BrokerWait()
{
    if (wake_ >= 0) {
        close(static_cast<int>(wake_));
    }
}

bool BrokerWait::Wait(int socket, bool wantWrite, std::chrono::milliseconds wait)
{
    const int wake = static_cast<int>(wake_);
    // poll skips a negative descriptor and leaves its revents zero, so without an eventfd the wait
    // still lasts its time or until the socket stirs.
    std::array<pollfd, 2> fds = {pollfd{wake, POLLIN, 0},
                                 pollfd{socket, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    poll(fds.data(), socket < 0 ? 1 : fds.size(), static_cast<int>(wait.count()));
    if (fds[0].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
    }
    return socket >= 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

void BrokerWait::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(static_cast<int>(wake_), &one, sizeof one);
}

std::string BrokerWait::ErrorText(int error)
{
    return std::strerror(error);
}
