// One summary run without a window, for loggers without a screen (cron) and
// for checking the routine from outside: the same files and texts as the
// window; errors go to standard error with a non-zero exit status.

#include "AverageText.h"
#include "Summarizer.h"
#include "SummaryError.h"

#include <QLocale>

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int kRunFailed = 1;
constexpr int kUsage = 2;

void PrintError(const std::string& text)
{
    // The field of a bad line may hold any byte, a NUL included.
    const std::string shown = ShownErrorText(text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s\n"
                             "Summarizes История.txt of the working directory into t.txt.\n",
            argv[0]);
        return kUsage;
    }
    try {
        Summarizer summarizer;
        if (const auto error = summarizer.Run(ReportDecimalSeparator(QLocale::system().decimalPoint().toStdString()))) {
            PrintError(error->text);
            return kRunFailed;
        }
    } catch (const std::exception& exception) {
        PrintError(exception.what());
        return kRunFailed;
    }
    return 0;
}
