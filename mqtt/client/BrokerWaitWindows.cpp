#include "BrokerWait.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <array>
#include <cstring>

namespace {

// Datagrams waiting on the wake socket at most: one wakes, more are drained.
constexpr int DrainBytes = 64;

SOCKET WakeSocket(std::intptr_t wake)
{
    return static_cast<SOCKET>(wake);
}

}  // namespace

// A datagram socket bound to loopback and connected to itself: Wake sends it
// a byte, which makes it readable for WSAPoll beside the broker's socket.
BrokerWait::BrokerWait()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET wake = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (wake == INVALID_SOCKET) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    u_long nonBlocking = 1;
    if (bind(wake, reinterpret_cast<sockaddr*>(&address), length) != 0
        || getsockname(wake, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || connect(wake, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ioctlsocket(wake, FIONBIO, &nonBlocking) != 0) {
        closesocket(wake);
        return;
    }
    wake_ = static_cast<std::intptr_t>(wake);
}

BrokerWait::~BrokerWait()
{
    if (wake_ >= 0) {
        closesocket(WakeSocket(wake_));
    }
    WSACleanup();
}

bool BrokerWait::Wait(int socket, bool wantWrite, std::chrono::milliseconds wait)
{
    std::array<WSAPOLLFD, 2> fds = {
        WSAPOLLFD{WakeSocket(wake_), POLLRDNORM, 0},
        WSAPOLLFD{static_cast<SOCKET>(socket), static_cast<SHORT>(POLLRDNORM | (wantWrite ? POLLWRNORM : 0)), 0}};
    if (wake_ < 0 && socket < 0) {
        Sleep(static_cast<DWORD>(wait.count()));
        return false;
    }
    const bool withWake = wake_ >= 0;
    WSAPOLLFD* first = withWake ? &fds[0] : &fds[1];
    const ULONG count = static_cast<ULONG>((withWake ? 1 : 0) + (socket >= 0 ? 1 : 0));
    WSAPoll(first, count, static_cast<INT>(wait.count()));
    if (withWake && fds[0].revents != 0) {
        std::array<char, DrainBytes> bytes{};
        while (recv(WakeSocket(wake_), bytes.data(), static_cast<int>(bytes.size()), 0) > 0) {
        }
    }
    return socket >= 0 && (fds[1].revents & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
}

void BrokerWait::Wake()
{
    if (wake_ >= 0) {
        const char one = 1;
        send(WakeSocket(wake_), &one, 1, 0);
    }
}

namespace {

// What a connection meets, in the words the POSIX build gives; msvcrt's
// strerror knows none of Winsock's codes.
struct KnownError {
    int code;
    const char* text;
};
constexpr KnownError SocketErrors[] = {
    {WSAECONNREFUSED, "Connection refused"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAECONNABORTED, "Connection aborted"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
};

}  // namespace

std::string BrokerWait::ErrorText(int error)
{
    for (const KnownError& known : SocketErrors) {
        if (known.code == error) {
            return known.text;
        }
    }
    return std::strerror(error);
}
