#include "ReadingFormatter.h"

#include "LogLineFormatter.h"
#include "TemperatureDisplay.h"

#include "LogLayout.h"
#include "StampReader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The line without its CR LF.
QByteArray Bare(const QByteArray& logLine)
{
    QByteArray line = logLine;
    if (line.endsWith(LogLineFormatter::LineEnd))
        line.chop(static_cast<qsizetype>(sizeof(LogLineFormatter::LineEnd) - 1));
    return line;
}

// The stamp at the head of the line, as the log's readers take it.
LogStamp StampOf(const QByteArray& line)
{
    LogStamp stamp;
    if (line.size() < static_cast<qsizetype>(LogLayout::StampLength))
        return stamp;
    std::copy_n(line.constData() + LogLayout::DateColumn, LogLayout::DateLength, stamp.date.begin());
    std::copy_n(line.constData() + LogLayout::TimeColumn, LogLayout::TimeLength, stamp.time.begin());
    stamp.local = StampReader().Read(line.constData());
    return stamp;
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
    const std::optional<std::string> time = times_.Text(StampOf(line));
    QJsonObject object{
        {QStringLiteral("port"), port},
        {QStringLiteral("time"), time ? QString::fromStdString(*time) : QString()},
        {QStringLiteral("temperature"), display.Joined().toInt()},
        {QStringLiteral("line"), QString::fromLatin1(line)},
        {QStringLiteral("log"), QLatin1String(log)},
    };
    if (!logError.isEmpty())
        object.insert(QStringLiteral("logError"), logError);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
}
