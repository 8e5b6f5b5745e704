/*
 * Answers HTTP requests for the page, the logs' data and the live events. The constructor sets the
 * limits and the routes; Bind must then succeed before Serve, which blocks until another thread
 * calls Stop. Page resources are served from memory on a worker thread, while data routes hand
 * their work to dispatch_ and wait for its answer. An event stream keeps its worker, waiting on
 * events_ again and again, and livePages_ counts such streams across the workers.
 */
#include "WebServer.h"

#include "NetworkOs.h"
#include "PageResources.h"
#include "WebLogs.h"

// A header-only build of the library (Windows) takes its listening queue
// from here; Debian's prebuilt one keeps its five, which Bind widens.
#define CPPHTTPLIB_LISTEN_BACKLOG WebServer::ListenBacklog
#include <httplib.h>

#include <vector>

namespace {

constexpr char HtmlType[] = "text/html; charset=utf-8";
constexpr char ScriptType[] = "text/javascript; charset=utf-8";
constexpr char StyleType[] = "text/css; charset=utf-8";
constexpr char MetricsType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char EventsType[] = "text/event-stream";
// A line that starts with a colon is a comment in an event stream: the browser drops it, yet the
// write shows whether the client is still there.
constexpr char KeepAliveEvent[] = ": still here\n\n";

// The page loads only what this server serves, and sends nothing anywhere.
const httplib::Headers SafetyHeaders = {
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
     "frame-ancestors 'none'; form-action 'none'"},
    {"Referrer-Policy", "no-referrer"},
};

void Send(httplib::Response& response, const WebAnswer& answer)
{
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
}

}  // namespace

WebServer::WebServer(EventHub& events, Dispatch dispatch)
    : events_(events), dispatch_(std::move(dispatch)), server_(std::make_unique<httplib::Server>())
{
    // The library owns and deletes the pool. Live pages can hold at most 64 of its 256 workers,
    // which leaves 192 for other connections.
    server_->new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    server_->set_keep_alive_timeout(IdleTimeout.count());
    server_->set_keep_alive_max_count(MostRequestsPerConnection);
    server_->set_read_timeout(ReadTimeout.count());
    server_->set_write_timeout(WriteTimeout.count());
    // A read-only server takes no body.
    server_->set_payload_max_length(0);
    server_->set_default_headers(SafetyHeaders);
    // The library's own options let a second server bind the same port and
    // take part of the requests: only a restart's quick rebind is allowed
    // here. The connections it accepts inherit TCP_NODELAY: the library
    // sends a head and a small body in two writes, and the second would
    // otherwise wait for the client's delayed acknowledgement of the first
    // (40 ms).
    server_->set_socket_options([this](socket_t socket) {
        NetworkOs::SetServerOptions(static_cast<NetworkOs::Socket>(socket));
        listening_ = static_cast<NetworkOs::Socket>(socket);
    });
    Route();
}

WebServer::~WebServer() = default;

bool WebServer::Bind(const std::string& address, int port, std::string& error)
{
    // Port 0 lets the system pick a free port, which Port() then tells. The other call only says
    // yes or no, so its failure is turned into -1 and one test serves both.
    port_ = port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
    if (port_ <= 0) {
        error = NetworkOs::LastError();
        return false;
    }
    if (listening_) {
        NetworkOs::SetBacklog(*listening_, ListenBacklog);
    }
    return true;
}

void WebServer::Serve()
{
    server_->listen_after_bind();
}

void WebServer::Stop()
{
    // The hub closes first: a stream looks at Closed() after each wait and ends itself, while one
    // still open could hold a worker that the library waits for on its way out.
    events_.Close();
    server_->stop();
}

void WebServer::Route()
{
    auto resources = std::make_shared<const PageResources>(PageResources::Load());
    // The route refers to the string in resources without copying it; the pointer captured by the
    // pre-routing handler below, which never reads it, is what keeps the string alive.
    const auto fixed = [this](const char* path, const std::string& body, const char* type) {
        server_->Get(path, [&body, type](const httplib::Request&, httplib::Response& response) {
            if (body.empty()) {
                Send(response, WebAnswer::Refusal(WebAnswer::NotFound, "not installed"));
                return;
            }
            response.set_content(body, type);
        });
    };
    fixed("/", resources->page, HtmlType);
    fixed("/page.js", resources->script, ScriptType);
    fixed("/page.css", resources->style, StyleType);
    fixed("/dygraph.min.js", resources->chartScript, ScriptType);
    fixed("/dygraph.min.css", resources->chartStyle, StyleType);
    // The resources live as long as the routes that hand them out.
    server_->set_pre_routing_handler([resources](const httplib::Request& request, httplib::Response& response) {
        const size_t question = request.target.find('?');
        // Counts the raw query after the '?', before any decoding: "/api/chart?points=4" has 19
        // characters with the '?' at index 10, so 8 are left.
        if (question != std::string::npos && request.target.size() - question - 1 > LongestQuery) {
            Send(response, WebAnswer::Refusal(WebAnswer::BadRequest, "query too long"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    const auto data = [this](const char* path, auto work) {
        server_->Get(path, [this, work](const httplib::Request& request, httplib::Response& response) {
            // The parameters are copied into the work: the request outlives
            // the wait, but not a wait that gave up.
            auto owned = std::make_shared<std::vector<std::pair<std::string, std::string>>>(request.params.begin(),
                                                                                            request.params.end());
            const auto answer = dispatch_([owned, work](const WebLogs& logs) {
                // The views are made inside the work, where owned keeps their strings alive. A
                // name given twice is still there twice, so the parser can refuse it.
                std::vector<WebQueryParser::Parameter> views(owned->begin(), owned->end());
                return work(logs, std::span<const WebQueryParser::Parameter>(views));
            });
            Send(response, answer.value_or(WebAnswer::Refusal(WebAnswer::Unavailable, "busy, try again")));
        });
    };
    data("/api/status", [](const WebLogs& logs, std::span<const WebQueryParser::Parameter>) {
        return WebAnswer{WebAnswer::Ok, "application/json", logs.Status()};
    });
    data("/api/readings", [](const WebLogs& logs, std::span<const WebQueryParser::Parameter> parameters) {
        return logs.Readings(parameters);
    });
    data("/api/averages", [](const WebLogs& logs, std::span<const WebQueryParser::Parameter> parameters) {
        return logs.Averages(parameters);
    });
    data("/api/chart", [](const WebLogs& logs, std::span<const WebQueryParser::Parameter> parameters) {
        return logs.Chart(parameters);
    });
    data("/metrics", [](const WebLogs& logs, std::span<const WebQueryParser::Parameter>) {
        return WebAnswer{WebAnswer::Ok, MetricsType, logs.Metrics()};
    });

    server_->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        // Counting before comparing lets no two requests take the last place: the 64th gets 64 and
        // stays, the 65th gets 65 and takes its count back.
        if (++livePages_ > MostLivePages) {
            --livePages_;
            Send(response, WebAnswer::Refusal(WebAnswer::Unavailable, "too many live pages"));
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        auto sent = std::make_shared<uint64_t>(0);
        // The library calls the provider again while it returns true and the stream is not done,
        // and the last function once the response is over, however it ended, so the count falls
        // again.
        response.set_chunked_content_provider(
            EventsType,
            [this, sent](size_t, httplib::DataSink& sink) {
                // Waits for an event later than the last one sent on this connection; after 15 s
                // without one the keep-alive goes out instead and sent stays as it was.
                const auto event = events_.WaitAfter(*sent, KeepAliveInterval);
                if (events_.Closed()) {
                    sink.done();
                    return true;
                }
                const std::string chunk = event ? "data: " + event->data + "\n\n" : std::string(KeepAliveEvent);
                if (event) {
                    *sent = event->sequence;
                }
                return sink.write(chunk.data(), chunk.size());
            },
            [this](bool) { --livePages_; });
    });

    server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // The library also calls this for refusals that already have a text; only an empty body,
        // such as that of an unknown path, is filled in.
        if (response.body.empty()) {
            const char* reason = response.status == WebAnswer::NotFound ? "no such page" : "request refused";
            response.set_content(std::string(reason) + "\n", "text/plain; charset=utf-8");
        }
    });
}
