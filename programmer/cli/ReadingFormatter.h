#pragma once

#include "LocalTimeText.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>

struct TemperatureDisplay;

// One reading on standard output: the log's own line, or one JSON object,
// each ended by a newline. The JSON's times follow one another as the log's
// readers take them: in the hour that comes twice in autumn, a stamp goes to
// the earlier instant unless that lies before the reading printed last.
class ReadingFormatter {
public:
    explicit ReadingFormatter(LocalClock clock = LocalClock()) : times_(std::move(clock)) {}

    // "14.03.2005 12:30:05 23".
    static std::string Text(const QByteArray& logLine);
    // {"port":"COM1","time":"2005-03-14T12:30:05+01:00","temperature":23,
    //  "line":"14.03.2005 12:30:05 23","log":"written"}; "logError" too when
    // logError is not empty.
    std::string Json(const QString& port, const QByteArray& logLine, const TemperatureDisplay& display, const char* log,
                     const QString& logError);

private:
    LocalTimeText times_;
};
