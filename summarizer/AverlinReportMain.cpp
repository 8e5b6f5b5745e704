// One summary run without a window, for loggers without a screen (cron) and
// for checking the routine from outside: the same files and texts as the
// window; errors go to standard error with a non-zero exit status. A bad line
// of the log is also named by its number, on a line of its own, so that the one
// damaged line that stops every later run can be found.

#include "Summarizer.h"
#include "SummaryError.h"
#include "UserDecimalSeparator.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kRunFailed = 1;
constexpr int kUsage = 2;

void PrintError(const std::string& text)
{
    // The field of a bad line may hold any byte, a NUL included.
    const std::string shown = ShownErrorText(text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// "Line 5 of "/home/user/История.txt"."
void PrintErrorLine(uint64_t line)
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    const std::filesystem::path log = std::filesystem::path(Summarizer::kLogFileName);
    const std::string shown = "Line " + std::to_string(line) + " of \""
        + (error ? log : directory / log).string() + "\".\n";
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
        if (const auto error = summarizer.Run(UserDecimalSeparator())) {
            PrintError(error->text);
            if (error->line > 0) {
                PrintErrorLine(error->line);
            }
            return kRunFailed;
        }
    } catch (const std::exception& exception) {
        PrintError(exception.what());
        return kRunFailed;
    }
    return 0;
}
