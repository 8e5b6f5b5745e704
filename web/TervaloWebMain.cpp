// tervalo-web: the temperature logs as a web page with a live reading and a
// chart, their data as JSON and CSV, and Prometheus metrics. Read-only.

#include "EventHub.h"
#include "ExitStatus.h"
#include "HistoryLog.h"
#include "LogLayout.h"
#include "ProgramArguments.h"
#include "ProgramCommandLine.h"
#include "StopSignals.h"
#include "ThreadDispatch.h"
#include "WebCommandLine.h"
#include "WebLogs.h"
#include "WebServer.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

constexpr char Program[] = "tervalo-web";

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "tervalo-web: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char* argv[])
{
    // Read before any application object, so that --help needs nothing.
    const ProgramCommandLine commandLine(Program, WebCommandLine::Synopsis(), WebCommandLine::Help(),
                                         WebCommandLine::Syntax());
    const auto read = commandLine.Read(ProgramArguments(argc, argv), stdout, stderr);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto parsed = WebCommandLine::Parse(std::get<OptionTable::Words>(read));
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return commandLine.Refuse(*problem, stderr);
    }
    WebRequest request = std::get<WebRequest>(parsed);
    if (request.logs.empty()) {
        request.logs.emplace_back(LogLayout::FileName);
    }

    QCoreApplication application(argc, argv);
    // SIGINT and SIGTERM end the event loop; the server then winds down.
    const StopSignals stops({SIGINT, SIGTERM});
    if (!stops.Ready()) {
        PrintError(stops.Failure());
        return ExitStatus::Failed;
    }
    QObject::connect(&stops, &StopSignals::Received, &application, &QCoreApplication::quit);
    const LocalClock clock;
    // The service manager's cache for the service (CacheDirectory=), the
    // user's cache folder for a copy of one's own, as the chart keeps it.
    const QString cacheDirectory = qEnvironmentVariable("CACHE_DIRECTORY");
    const QString cacheFolder =
        cacheDirectory.isEmpty() ? BlockSummaryCache::DefaultFolder() : cacheDirectory.split(QLatin1Char(':')).front();
    std::vector<std::unique_ptr<LogSource>> sources;
    for (const std::string& log : request.logs) {
        sources.push_back(std::make_unique<HistoryLog>(QString::fromUtf8(log), clock, cacheFolder));
    }
    WebLogs logs(std::move(sources), clock, [] { return static_cast<int64_t>(std::time(nullptr)); });
    EventHub events;
    events.Publish(logs.Status());
    logs.SetChanged([&events](std::string status) { events.Publish(std::move(status)); });

    WebServer server(events, ThreadDispatch(application, logs));
    std::string error;
    if (!server.Bind(request.address, request.port, error)) {
        PrintError("cannot listen on " + request.address + ':' + std::to_string(request.port) + ": " + error);
        return ExitStatus::Failed;
    }
    // Where it listens, for the journal and for a caller that asked for port 0.
    std::printf("tervalo-web: listening on http://%s:%d/\n",
                request.address.find(':') == std::string::npos ? request.address.c_str()
                                                               : ("[" + request.address + "]").c_str(),
                server.Port());
    std::fflush(stdout);
    std::jthread serving([&server] { server.Serve(); });
    QCoreApplication::exec();
    // Workers still waiting for the logs' thread get their answers while
    // the server winds down.
    std::atomic<bool> stopped = false;
    std::thread winding([&] {
        server.Stop();
        serving.join();
        stopped = true;
    });
    while (!stopped) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    winding.join();
    return ExitStatus::Done;
}
