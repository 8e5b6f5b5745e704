#include "ReadingFormatter.h"

#include "LogLineFormatter.h"
#include "TemperatureDisplay.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// The line without its CR LF.
QByteArray Bare(const QByteArray& logLine)
{
    QByteArray line = logLine;
    if (line.endsWith(LogLineFormatter::LineEnd))
        line.chop(static_cast<qsizetype>(sizeof(LogLineFormatter::LineEnd) - 1));
    return line;
}

// The stamp at the head of the line, read back in the formats it was
// written in, with the offset from UTC the local clock had then.
QString IsoTime(const QByteArray& line)
{
    const QString format = LogLineFormatter::DateFormat + u' ' + LogLineFormatter::TimeFormat;
    const QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(line.left(format.size())), format);
    if (!when.isValid())
        return {};
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

}  // namespace

std::string ReadingFormatter::Text(const QByteArray& logLine)
{
    return Bare(logLine).toStdString() + '\n';
}

std::string ReadingFormatter::Json(const QString& port, const QByteArray& logLine, const TemperatureDisplay& display,
                                   const char* log, const QString& logError)
{
    const QByteArray line = Bare(logLine);
    QJsonObject object{
        {QStringLiteral("port"), port},
        {QStringLiteral("time"), IsoTime(line)},
        {QStringLiteral("temperature"), display.Joined().toInt()},
        {QStringLiteral("line"), QString::fromLatin1(line)},
        {QStringLiteral("log"), QLatin1String(log)},
    };
    if (!logError.isEmpty())
        object.insert(QStringLiteral("logError"), logError);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
}
