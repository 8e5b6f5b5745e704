#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct TemperatureDisplay;

// One reading on standard output: the log's own line, or one JSON object,
// each ended by a newline.
class ReadingFormatter {
public:
    // "14.03.2005 12:30:05 23".
    static std::string Text(const QByteArray& logLine);
    // {"port":"COM1","time":"2005-03-14T12:30:05+01:00","temperature":23,
    //  "line":"14.03.2005 12:30:05 23","log":"written"}; "logError" too when
    // logError is not empty.
    static std::string Json(const QString& port, const QByteArray& logLine, const TemperatureDisplay& display,
                            const char* log, const QString& logError);
};
