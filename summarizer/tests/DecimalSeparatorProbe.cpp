// Prints the report's decimal separator as averlin-report finds it (the C
// library) and as the window finds it (Qt's system locale), for the
// environment it is started in.

#include "AverageText.h"
#include "UserDecimalSeparator.h"

#include <QLocale>

#include <cstdio>

int main()
{
    const char library = UserDecimalSeparator();
    const char window = ReportDecimalSeparator(QLocale::system().decimalPoint().toStdString());
    std::printf("%c%c", library, window);
    return 0;
}
