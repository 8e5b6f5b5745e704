#pragma once

#include <cstdint>
#include <string>

// The few socket calls tervalo-web makes beside cpp-httplib's own, one file
// per system (NetworkOsPosix.cpp, NetworkOsWindows.cpp). A socket is the
// library's socket_t, widened: an int on POSIX, a SOCKET on Windows.
namespace NetworkOs {

using Socket = std::uintptr_t;

// Whether text is a numeric IPv6 address (v6) or IPv4 one.
bool IsNumericAddress(const std::string& text, bool v6);
// A listening socket's options before it binds: a restart binds again at
// once, a second server cannot take the same port; accepted connections
// send small writes at once (no Nagle).
void SetServerOptions(Socket socket);
// The queue of connections the system holds for a listening socket.
void SetBacklog(Socket socket, int backlog);
// Why the last socket call failed, in the system's words.
std::string LastError();

}  // namespace NetworkOs
