#pragma once

#include "OptionTable.h"

#include <string>
#include <variant>
#include <vector>

// What tervalo-web was asked to serve, and where.
struct WebRequest {
    std::string address = "127.0.0.1";
    int port = 8080;
    std::vector<std::string> logs;  // none: "История.txt" in the working directory
};

// tervalo-web's options, read through the option table every program
// reads its own with: "--log FILE" and "--log=FILE" alike.
class WebCommandLine {
public:
    static constexpr int DefaultPort = 8080;

    static std::string Synopsis();
    static std::string Help();
    static OptionTable::Syntax Syntax();
    // The request, or what is wrong with the options the table let through.
    static std::variant<WebRequest, std::string> Parse(const OptionTable::Words& words);
    // "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80"; nothing when malformed.
    static bool ParseListen(const std::string& text, std::string& address, int& port);
};
