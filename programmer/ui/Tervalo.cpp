#include "ParentConsole.h"
#include "ProgramCommandLine.h"
#include "TervaloProgram.h"
#include "WindowIcon.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr char Help[] = R"(Usage: Tervalo [OPTION]...
Reads and sets the two thermostat thresholds of a one-wire thermometer on a
serial port (COM1..COM4), and measures: a reading about every 10.5 s, shown in
the window and appended to История.txt in the working directory while that
file exists (it is never created: touch История.txt first).

  -h, --help     show this help and exit
      --version  show the version and exit

Qt's own options (-platform, -display, -style, -reverse and the like) are
passed on to Qt.

COM1..COM4 are /dev/ttyS0..3 unless ~/.config/comapi32/ports.conf or
/etc/comapi32/ports.conf maps them elsewhere, one line per port, such as
COM1=/dev/ttyUSB0. The window's place and the open port are kept in
Tervalo.INI beside the program, or in ~/.config/Tervalo/Tervalo.INI when the
program's folder is not writable.
)";

}  // namespace

int main(int argc, char* argv[])
{
    AttachParentConsole();
    // Answered before the application object exists: no display is needed.
    const ProgramCommandLine commandLine(TervaloProgram::Title, "[--help | --version] [Qt options]", Help,
                                         OptionTable::Syntax{.passed = OptionTable::QtOptions()});
    if (const auto status = commandLine.Answer(argc, argv, stdout, stderr))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TervaloProgram::Title));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(TervaloProgram::DesktopEntry));
    // The icon has the desktop entry's name, as the entry's Icon= says.
    QApplication::setWindowIcon(WindowIcon::Named(QString::fromLatin1(TervaloProgram::DesktopEntry)));

    TervaloProgram program;
    program.Window().show();
    return QApplication::exec();
}
