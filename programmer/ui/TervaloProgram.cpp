#include "TervaloProgram.h"

#include <QCoreApplication>
#include <QDir>

namespace {

std::string ProgramDirectory()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/')).toStdString();
}

}  // namespace

TervaloProgram::TervaloProgram()
    : alert_(DesktopServices::MakeAlertSound()),
      notifier_(DesktopServices::MakeComChangeNotifier()),
      window_(MainFormServices{adapter_, clock_, *alert_, *notifier_, ProgramDirectory(),
                               DesktopServices::UserConfigDirectory(Title)})
{
}
