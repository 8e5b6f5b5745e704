// tervalo-cli: the programmer's chip work and its measurement without a
// window, over the serial library the program is linked to (or whichever
// stands in for it on the library path), through the window's adapter.

#include "CliProgram.h"
#include "ComApiSerialAdapter.h"
#include "ExitStatus.h"
#include "SteadyClock.h"

#include <QCoreApplication>

#include <unistd.h>

#include <exception>
#include <iostream>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tervalo-cli"));

    ComApiSerialAdapter adapter;
    SteadyClock clock;
    CliProgram program({adapter, clock, std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1});
    try {
        return program.Run(arguments);
    } catch (const std::exception& exception) {
        std::cerr << "tervalo-cli: " << exception.what() << std::endl;
        return ExitStatus::Failed;
    }
}
