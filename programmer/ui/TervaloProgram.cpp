#include "TervaloProgram.h"

#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

namespace {

std::string ProgramDirectory()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/')).toStdString();
}

// Where the settings go when the program's own folder cannot take them.
std::string UserConfigDirectory()
{
    return SettingsLocation::UserConfigDir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), TervaloProgram::Title);
}

}  // namespace

TervaloProgram::TervaloProgram()
    : window_(MainFormServices{adapter_, clock_, alert_, notifier_, ProgramDirectory(), UserConfigDirectory()})
{
}
