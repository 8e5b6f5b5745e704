// One summary run without a window, for loggers without a screen (cron) and
// for checking the routine from outside: the same files and texts as the
// window; errors go to standard error with a non-zero exit status. A bad line
// of the log is also named by its number, on a line of its own, so that the one
// damaged line that stops every later run can be found.

#include "ExitStatus.h"
#include "LogError.h"
#include "ProgramCommandLine.h"
#include "Summarizer.h"
#include "UserDecimalSeparator.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr char HelpText[] = R"(Usage: averlin-report [OPTION]
Summarizes История.txt of the working directory into t.txt once, with no
window: one line per ten-minute window with its start and its average
temperature, after filtering out jumps of more than 2 °C, in Windows-1251 with
CR LF line ends and the decimal separator of the user's locale (LC_NUMERIC;
only the locales installed are known, see locale -a). The log's lock is held
only to note its length, and waited for up to a second. A failed run leaves
the previous t.txt as it was. What the next run needs to read only the lines
added since is kept in .t.txt.state; deleting it costs one run over the whole
log.

  -h, --help     show this help and exit
      --version  show the version and exit

Exit status: 0 the report was written; 1 it was not, and standard error says
why (a line of the log that is not a reading is also named by its number, on
a second line); 2 the command line is wrong.
)";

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
    // UTF-8 both ways: a narrow path is the ANSI code page's on some systems.
    const std::filesystem::path log(std::u8string(Summarizer::LogFileName.begin(), Summarizer::LogFileName.end()));
    const std::u8string path = (error ? log : directory / log).u8string();
    const std::string shown =
        "Line " + std::to_string(line) + " of \"" + std::string(path.begin(), path.end()) + "\".\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

}  // namespace

int main(int argc, char* argv[])
{
    const ProgramCommandLine commandLine("averlin-report", "[--help | --version]", HelpText);
    if (const auto status = commandLine.Answer(argc, argv, stdout, stderr)) {
        return *status;
    }
    try {
        Summarizer summarizer;
        if (const auto error = summarizer.Run(UserDecimalSeparator())) {
            PrintError(error->text);
            if (error->line > 0) {
                PrintErrorLine(error->line);
            }
            return ExitStatus::Failed;
        }
    } catch (const std::exception& exception) {
        PrintError(exception.what());
        return ExitStatus::Failed;
    }
    return ExitStatus::Done;
}
