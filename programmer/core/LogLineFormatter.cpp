#include "LogLineFormatter.h"

#include "TemperatureDisplay.h"

#include <QLocale>

QByteArray LogLineFormatter::Format(const QDateTime& when, const TemperatureDisplay& display)
{
    // The C locale keeps the digits ASCII whatever the default locale is.
    const QLocale c = QLocale::c();
    const QString text = c.toString(when, DateFormat) + u' ' + c.toString(when, TimeFormat) + u' ' + display.Joined();
    return text.toLatin1() + LineEnd;
}
