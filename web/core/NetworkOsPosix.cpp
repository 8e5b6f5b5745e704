#include "NetworkOs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

bool NetworkOs::IsNumericAddress(const std::string& text, bool v6)
{
    if (v6) {
        in6_addr address{};
        return inet_pton(AF_INET6, text.c_str(), &address) == 1;
    }
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void NetworkOs::SetServerOptions(Socket socket)
{
    const int fd = static_cast<int>(socket);
    const int yes = 1;
    // Only a restart's quick rebind past TIME_WAIT; the library's own
    // options add SO_REUSEPORT, with which a second server binds the same
    // port and takes part of the requests.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void NetworkOs::SetBacklog(Socket socket, int backlog)
{
    // Listening again on a listening socket only changes its queue.
    ::listen(static_cast<int>(socket), backlog);
}

std::string NetworkOs::LastError()
{
    return std::strerror(errno);
}
