#include "NetworkOs.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

bool NetworkOs::IsNumericAddress(const std::string& text, bool v6)
{
    if (v6) {
        IN6_ADDR address{};
        return inet_pton(AF_INET6, text.c_str(), &address) == 1;
    }
    IN_ADDR address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void NetworkOs::SetServerOptions(Socket socket)
{
    const auto handle = static_cast<SOCKET>(socket);
    const BOOL yes = TRUE;
    // Windows rebinds past TIME_WAIT of its own accord; its SO_REUSEADDR
    // would let a second server take the port, which this forbids.
    ::setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

void NetworkOs::SetBacklog(Socket socket, int backlog)
{
    // Winsock takes a second listen on a listening socket as a no-op, so the
    // queue is the one the library asked for; SOMAXCONN_HINT is no help
    // after the fact either. Nothing to do here.
    (void)socket;
    (void)backlog;
}

namespace {

// What a bind meets, for a system (wine) whose message table lacks them.
struct KnownError {
    int code;
    const char* text;
};
constexpr KnownError BindErrors[] = {
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAEACCES, "Permission denied"},
};

}  // namespace

std::string NetworkOs::LastError()
{
    const int error = WSAGetLastError();
    for (const KnownError& known : BindErrors) {
        if (known.code == error) {
            return known.text;
        }
    }
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}
