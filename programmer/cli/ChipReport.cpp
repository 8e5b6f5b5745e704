#include "ChipReport.h"

#include "ByteDisplay.h"
#include "PortName.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

int Degrees(uint8_t byte)
{
    return static_cast<int8_t>(byte);
}

}  // namespace

ChipReport::ChipReport(int port, uint8_t th, uint8_t tl, const ChipRegisters& registers)
    : port_(port), th_(th), tl_(tl), registers_(registers)
{
}

std::string ChipReport::Text() const
{
    const QString text =
        QStringLiteral(
            "Port      %1\n"
            "TH        %2 \u00B0C  %3  the output goes high here\n"
            "TL        %4 \u00B0C  %5  the output goes low here\n"
            "Polarity  output active %6\n"
            "Start-up  %7\n"
            "Status    %8\n")
            .arg(QString::fromStdString(PortName::Of(port_)), ByteDisplay::Decimal(th_), ByteDisplay::Hex(th_),
                 ByteDisplay::Decimal(tl_), ByteDisplay::Hex(tl_),
                 registers_.OutputActiveHigh() ? QStringLiteral("high") : QStringLiteral("low"),
                 registers_.StartsAsThermostat() ? QStringLiteral("thermostat") : QStringLiteral("1-Wire"),
                 ByteDisplay::Hex(registers_.status));
    return text.toStdString();
}

std::string ChipReport::Json() const
{
    const QJsonObject object{
        {QStringLiteral("port"), QString::fromStdString(PortName::Of(port_))},
        {QStringLiteral("th"), Degrees(th_)},
        {QStringLiteral("tl"), Degrees(tl_)},
        {QStringLiteral("thByte"), th_},
        {QStringLiteral("tlByte"), tl_},
        {QStringLiteral("status"), registers_.status},
        {QStringLiteral("polarity"), registers_.OutputActiveHigh() ? QStringLiteral("high") : QStringLiteral("low")},
        {QStringLiteral("startup"),
         registers_.StartsAsThermostat() ? QStringLiteral("thermostat") : QStringLiteral("one-wire")},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
}
