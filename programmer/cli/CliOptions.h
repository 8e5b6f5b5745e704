#pragma once

#include <QString>

#include <cstdint>
#include <optional>

enum class CliCommand { Ports, Read, Program, OneWire, Measure };

// What one run of tervalo-cli was asked to do, checked and converted.
struct CliOptions {
    CliCommand command = CliCommand::Ports;
    int port = 0;    // 1..4 for every command but ports
    uint8_t th = 0;  // program: user order, as the window's fields store them
    uint8_t tl = 0;
    std::optional<QString> log;  // measure --log; none: История.txt when it exists
    uint32_t count = 0;          // measure --count; 0: until stopped
    bool yes = false;            // program and one-wire: no question asked
    bool json = false;
};
