#include "ApplicationTitle.h"

QString ApplicationTitle(const QString& programFileName)
{
    const QString name = programFileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}
