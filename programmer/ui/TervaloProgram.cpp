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
    : window_(MainFormServices{adapter_, clock_, alert_, notifier_, ProgramDirectory()})
{
}
