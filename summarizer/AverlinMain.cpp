#include "ApplicationTitle.h"
#include "AverageText.h"
#include "ParentConsole.h"
#include "ProgramCommandLine.h"
#include "StandardErrorDisplay.h"
#include "Unit1.h"
#include "WindowIcon.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

constexpr char Program[] = "Averlin";
constexpr char DesktopEntry[] = "averlin";

constexpr char Help[] = R"(Usage: Averlin [OPTION]...
Summarizes История.txt of the working directory into t.txt: one line per
ten-minute window with its start and its average temperature, after filtering
out jumps of more than 2 °C. Runs when its button is pressed and every ten
minutes; averlin-report does one run without a window.

  -h, --help     show this help and exit
      --version  show the version and exit

Qt's own options (-platform, -display, -style, -reverse and the like) are
passed on to Qt.
)";

}  // namespace

int main(int argc, char* argv[])
{
    AttachParentConsole();
    // Answered before the application object exists: no display is needed.
    const ProgramCommandLine commandLine(Program, "[--help | --version] [Qt options]", Help,
                                         OptionTable::Syntax{.passed = OptionTable::QtOptions()});
    if (const auto status = commandLine.Answer(argc, argv, stdout, stderr))
        return *status;

    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    QApplication::setDesktopFileName(QString::fromLatin1(DesktopEntry));
    // The icon has the desktop entry's name, as the entry's Icon= says.
    QApplication::setWindowIcon(WindowIcon::Named(QString::fromLatin1(DesktopEntry)));

    StandardErrorDisplay errors;
    TForm1 form1(errors, ReportDecimalSeparator(QLocale::system().decimalPoint().toStdString()));
    form1.show();
    return QApplication::exec();
}
