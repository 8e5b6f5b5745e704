#include "ApplicationTitle.h"
#include "AverageText.h"
#include "StandardErrorDisplay.h"
#include "Unit1.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    QApplication::setDesktopFileName(QStringLiteral("averlin"));

    StandardErrorDisplay errors;
    TForm1 form1(errors, ReportDecimalSeparator(QLocale::system().decimalPoint().toStdString()));
    form1.show();
    return QApplication::exec();
}
