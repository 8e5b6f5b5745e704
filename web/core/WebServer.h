#pragma once

#include "EventHub.h"
#include "WebAnswer.h"
#include "WebQuery.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace httplib {
class Server;
}

class WebLogs;

// The HTTP side: a fixed set of routes (the page, its script and style, the
// chart library, the data, the metrics and the live events), each answered
// from memory or from the logs; no route reaches the file system with
// anything a request says. Requests are answered on the library's worker
// threads; whatever reads the logs is run on the thread that follows them
// through Dispatch.
class WebServer {
public:
    // Runs a piece of work on the logs' thread and returns its answer, or
    // nothing when that thread did not get to it in time.
    using Dispatch = std::function<std::optional<WebAnswer>(std::function<WebAnswer(const WebLogs&)>)>;

    // Workers: enough for every idle or slow connection a small house sees
    // at once (each holds one until its time-out), and the live pages.
    static constexpr size_t WorkerThreads = 256;
    // Live pages at once; each holds a worker while it is open.
    static constexpr int MostLivePages = 64;
    // A connection that says nothing for this long is closed.
    static constexpr std::chrono::seconds IdleTimeout{2};
    static constexpr std::chrono::seconds ReadTimeout{5};
    static constexpr std::chrono::seconds WriteTimeout{5};
    static constexpr size_t MostRequestsPerConnection = 100;
    // The query string, and every header line (the library's own bound).
    static constexpr size_t LongestQuery = 512;
    // A live page hears at least this often, so that a page that was
    // closed is noticed and proxies keep the stream.
    static constexpr std::chrono::seconds KeepAliveInterval{15};
    // Connections the kernel holds until they are taken: the library's own
    // queue of five drops a burst of page loads, whose clients then wait a
    // second to try again.
    static constexpr int ListenBacklog = 512;

    WebServer(EventHub& events, Dispatch dispatch);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds address:port; false with the reason when it cannot.
    bool Bind(const std::string& address, int port, std::string& error);
    int Port() const { return port_; }
    // Answers until Stop (from another thread).
    void Serve();
    void Stop();

private:
    void Route();

    EventHub& events_;
    Dispatch dispatch_;
    std::unique_ptr<httplib::Server> server_;
    std::atomic<int> livePages_{0};
    int port_ = 0;
    std::optional<uintptr_t> listening_;  // the listening socket, once made
};
