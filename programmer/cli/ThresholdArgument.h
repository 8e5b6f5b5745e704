#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A threshold given on the command line, read as the window's fields read
// what is typed into them: a value ending in "H" as the hexadecimal field
// does, anything else as the decimal field (which also takes "$" and "0x").
// A refused value gets the field's own message.
class ThresholdArgument {
public:
    struct Outcome {
        std::optional<uint8_t> value;  // the byte in user order; none when refused
        QString error;                 // the field's message when refused
    };

    static Outcome Parse(const QString& text);
};
