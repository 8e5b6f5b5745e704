#include "ByteDisplay.h"

namespace ByteDisplay {

namespace {
constexpr int HexDigits = 2;
constexpr int HexBase = 16;
}  // namespace

QString Hex(uint8_t value)
{
    return QStringLiteral("%1H").arg(value, HexDigits, HexBase, QLatin1Char('0')).toUpper();
}

QString Decimal(uint8_t value)
{
    return QString::number(static_cast<int8_t>(value));
}

}  // namespace ByteDisplay
