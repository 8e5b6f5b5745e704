#include "TervaloProgram.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TervaloProgram::Title));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(TervaloProgram::DesktopEntry));

    TervaloProgram program;
    program.Window().show();
    return QApplication::exec();
}
