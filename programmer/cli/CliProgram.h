#pragma once

#include "CliOptions.h"

#include <QStringList>

#include <iosfwd>
#include <optional>

class Clock;
class SerialAdapter;

// tervalo-cli from its arguments to its exit status, over whatever serial
// adapter and clock it is given: the program passes the library's, tests
// the emulated ports. measure needs a QCoreApplication for its event loop.
class CliProgram {
public:
    struct Services {
        SerialAdapter& adapter;
        Clock& clock;
        std::istream& in;
        std::ostream& out;
        std::ostream& err;
        bool inputIsTerminal = false;
    };

    explicit CliProgram(Services services);

    int Run(const QStringList& arguments);

private:
    int RunCommand(const CliOptions& options);
    int Measure(const CliOptions& options);
    int UsageError(const QString& text, std::optional<CliCommand> command);

    Services services_;
};
