#pragma once

#include <QByteArray>
#include <QDateTime>

struct TemperatureDisplay;

// One line of the temperature log. The date and time formats are fixed,
// whatever the user's locale: the summarizer reads the line by character
// position (date 1-10, time 12-19, temperature from 21).
class LogLineFormatter {
public:
    static inline const QString DateFormat = QStringLiteral("dd.MM.yyyy");
    static inline const QString TimeFormat = QStringLiteral("HH:mm:ss");
    static constexpr char LineEnd[] = "\r\n";

    // "dd.MM.yyyy HH:mm:ss " + the display texts + CR LF, in bytes.
    static QByteArray Format(const QDateTime& when, const TemperatureDisplay& display);
};
