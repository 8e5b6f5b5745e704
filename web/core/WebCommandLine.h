#pragma once

#include <QStringList>

#include <string>
#include <variant>
#include <vector>

// What tervalo-web was asked to serve, and where.
struct WebRequest {
    enum class Mode { Serve, Help, Version };

    Mode mode = Mode::Serve;
    std::string address = "127.0.0.1";
    int port = 8080;
    std::vector<std::string> logs;  // none: "История.txt" in the working directory
};

// Reads tervalo-web's command line once, through QCommandLineParser as
// tervalo-cli and tervalo-chart do: "--log FILE" and "--log=FILE" alike.
class WebCommandLine {
public:
    static constexpr int DefaultPort = 8080;

    static std::string Synopsis();
    static std::string Help();
    // The request, or what is wrong with the arguments (program name excluded).
    static std::variant<WebRequest, std::string> Parse(const QStringList& arguments);
    // "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80"; nothing when malformed.
    static bool ParseListen(const std::string& text, std::string& address, int& port);
};
