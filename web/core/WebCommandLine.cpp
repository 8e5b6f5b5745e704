#include "WebCommandLine.h"

#include "NetworkOs.h"

#include <array>

namespace {

constexpr std::string_view Listen = "listen";
constexpr std::string_view Log = "log";
constexpr int LargestPort = 65535;

constexpr std::array Options = {
    OptionTable::Option{Listen, true},
    OptionTable::Option{Log, true, true},
};

}  // namespace

std::string WebCommandLine::Synopsis()
{
    return "[--listen ADDR:PORT] [--log FILE]...";
}

OptionTable::Syntax WebCommandLine::Syntax()
{
    return {Options};
}

std::string WebCommandLine::Help()
{
    return "Usage: tervalo-web [--listen ADDR:PORT] [--log FILE]...\n"
           "\n"
           "Serves a web page with the temperature log's current reading, today's minimum\n"
           "and maximum, and a chart of the readings and their ten-minute averages, the\n"
           "very averages of Averlin's report, kept up to date as the log grows. Also\n"
           "serves the data as JSON and CSV, and metrics in the Prometheus text format.\n"
           "It only reads: nothing it serves writes a file or programs a chip.\n"
           "\n"
           "  --listen ADDR:PORT  where to listen (default: 127.0.0.1:8080); 0.0.0.0:8080\n"
           "                      or [::]:8080 for the whole network\n"
           "  --log FILE          a log to show; may be given several times (default:\n"
           "                      \"История.txt\" in the working directory)\n"
           "  -h, --help          show this help and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "Pages and data:\n"
           "  /                                   the page\n"
           "  /api/readings?from=&to=&points=     readings, lowest, highest and mean per\n"
           "                                      column (JSON, or CSV with format=csv)\n"
           "  /api/averages?from=&to=             the ten-minute averages (JSON or CSV)\n"
           "  /metrics                            Prometheus metrics\n"
           "Times are ISO 8601 (2005-03-14T12:30:05, local time without an offset) or\n"
           "seconds since 1970; log=N picks the Nth log, from 0.\n"
           "\n"
           "Put a reverse proxy in front of it for TLS and passwords.\n"
           "\n"
           "Exit status: 0 stopped by a signal; 1 the address could not be listened on;\n"
           "2 wrong usage.\n";
}

bool WebCommandLine::ParseListen(const std::string& text, std::string& address, int& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon - 1 > 5) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (!NetworkOs::IsNumericAddress(host, true)) {
            return false;
        }
    } else {
        if (!NetworkOs::IsNumericAddress(host, false)) {
            return false;
        }
    }
    int value = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (value > LargestPort) {
        return false;
    }
    address = host;
    port = value;
    return true;
}

std::variant<WebRequest, std::string> WebCommandLine::Parse(const OptionTable::Words& words)
{
    WebRequest request;
    if (const auto listen = words.Value(Listen); listen && !ParseListen(*listen, request.address, request.port)) {
        return "'" + *listen + "' is no ADDR:PORT (127.0.0.1:8080, [::1]:8080)";
    }
    for (std::string& log : words.Values(Log)) {
        if (log.empty()) {
            return "option '--" + std::string(Log) + "' needs a file name";
        }
        request.logs.push_back(std::move(log));
    }
    return request;
}
