#pragma once

#include <QString>

#include <cstdint>

// The two ways a threshold byte is shown in its fields.
namespace ByteDisplay {

// Two upper-case hexadecimal digits and "H": 16H, F6H.
QString Hex(uint8_t value);

// The byte read as a signed temperature: 22, -10.
QString Decimal(uint8_t value);

}  // namespace ByteDisplay
