// tervalo-web: the temperature logs as a web page with a live reading and a
// chart, their data as JSON and CSV, and Prometheus metrics. Read-only.

#include "EventHub.h"
#include "ExitStatus.h"
#include "HistoryLog.h"
#include "LogLayout.h"
#include "ProgramArguments.h"
#include "ProgramVersion.h"
#include "StopSignals.h"
#include "ThreadDispatch.h"
#include "WebCommandLine.h"
#include "WebLogs.h"
#include "WebServer.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "tervalo-web: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (const std::string& argument : ProgramArguments(argc, argv)) {
        arguments.push_back(QString::fromStdString(argument));
    }
    const auto parsed = WebCommandLine::Parse(arguments);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "tervalo-web: %s\nusage: tervalo-web %s\nTry 'tervalo-web --help' for more information.\n",
                     problem->c_str(), WebCommandLine::Synopsis().c_str());
        return ExitStatus::Usage;
    }
    WebRequest request = std::get<WebRequest>(parsed);
    if (request.mode != WebRequest::Mode::Serve) {
        const std::string text = request.mode == WebRequest::Mode::Help
                                     ? WebCommandLine::Help()
                                     : std::string("tervalo-web ") + ProgramVersion + '\n';
        // A full disk or a closed pipe is a failure, not a text shown.
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        return written && std::fflush(stdout) == 0 ? ExitStatus::Done : ExitStatus::Failed;
    }
    if (request.logs.empty()) {
        request.logs.emplace_back(LogLayout::FileName);
    }

    QCoreApplication application(argc, argv);
    // SIGINT and SIGTERM end the event loop; the server then winds down.
    const StopSignals stops({SIGINT, SIGTERM});
    if (!stops.Ready()) {
        PrintError(std::string("cannot take the stop signals: ") + std::strerror(errno));
        return ExitStatus::Failed;
    }
    QObject::connect(&stops, &StopSignals::Received, &application, &QCoreApplication::quit);
    const LocalClock clock;
    // The service manager's cache for the service (CacheDirectory=), the
    // user's cache folder for a copy of one's own, as the chart keeps it.
    const QString cacheDirectory = qEnvironmentVariable("CACHE_DIRECTORY");
    const QString cacheFolder =
        cacheDirectory.isEmpty() ? ChartSummaryCache::DefaultFolder() : cacheDirectory.split(QLatin1Char(':')).front();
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
