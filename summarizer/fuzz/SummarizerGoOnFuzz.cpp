// A log that grows in steps (the first bytes set the steps), with a run after
// each: every run's report is the whole run's, byte for byte, or the run fails
// as the whole run fails and leaves the report as it was. The log is the bytes
// themselves, or (most often) lines made from them, so that most logs read
// and have windows: each byte a line, its bits the line end, the seconds to
// the next line and the step in temperature, now and then a field that is no
// integer.

#include "ReferenceSummary.h"
#include "ReportText.h"
#include "Summarizer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr size_t StepBytes = 4;  // each sets one step's length
constexpr size_t LargestStep = 256;

// A reading a byte: 2 bits line end, 3 bits time step, 3 bits temperature step.
std::string LinesOf(std::string_view bytes)
{
    static constexpr std::string_view LineEnds[] = {"\r\n", "\n", "\r", "\r\n"};
    std::string log;
    int second = 12 * 3600 + 29 * 60;
    int temperature = 20;
    for (const char byte : bytes) {
        const auto bits = static_cast<unsigned char>(byte);
        second += 1 + static_cast<int>((bits >> 2) & 7) * 40;
        const int step = static_cast<int>(bits >> 5);
        char line[48];
        if (step == 7) {
            std::snprintf(line, sizeof line, "14.03.2005 %02d:%02d:%02d 2x", second / 3600 % 24, second / 60 % 60,
                          second % 60);
        } else {
            temperature += step - 3;
            std::snprintf(line, sizeof line, "14.03.2005 %02d:%02d:%02d %s%02d", second / 3600 % 24, second / 60 % 60,
                          second % 60, temperature < 0 ? "-" : "", std::abs(temperature) % 100);
        }
        log += line;
        log += LineEnds[bits & 3];
    }
    return log;
}

std::string Read(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A folder of its own, in memory where there is one: every run syncs its files.
const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                   : std::filesystem::temp_directory_path())
                              / "averlin-goon-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::filesystem::current_path(pattern);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < StepBytes) {
        return 0;
    }
    Folder();
    const std::string logName(Summarizer::LogFileName);
    const std::string reportName(Summarizer::ReportFileName);
    std::filesystem::remove(std::string(Summarizer::StateFileName));
    std::filesystem::remove(reportName);
    std::ofstream(logName, std::ios::binary | std::ios::trunc).flush();

    // Bad lines are rare in made lines: one in eight bytes makes one, so
    // only every fourth input keeps them.
    const std::string_view bytes(reinterpret_cast<const char*>(data + StepBytes), size - StepBytes);
    std::string made;
    if (data[0] % 8 != 0) {
        made = LinesOf(bytes);
        if (data[1] % 4 != 0) {
            for (size_t at = made.find(" 2x"); at != std::string::npos; at = made.find(" 2x", at)) {
                made.replace(at, 3, " 21");
            }
        }
    }
    const std::string_view log = data[0] % 8 != 0 ? std::string_view(made) : bytes;
    size_t at = 0;
    for (size_t step = 0; at < log.size(); ++step) {
        const size_t length = 1 + data[step % StepBytes] * (step + 1) % LargestStep;
        const std::string_view piece = log.substr(at, length);
        at += piece.size();
        std::ofstream(logName, std::ios::binary | std::ios::app) << piece;

        const std::string before = Read(reportName.c_str());
        Summarizer summarizer;
        const auto error = summarizer.Run(',');
        int lastAccepted = 0;
        const auto expected = reference::Summarize(log.substr(0, at), lastAccepted);
        if (const auto* failed = std::get_if<LogError>(&expected)) {
            if (!error || error->text != failed->text || error->line != failed->line
                || Read(reportName.c_str()) != before) {
                std::abort();
            }
        } else if (error
                   || Read(reportName.c_str()) != ReportText(std::get<std::vector<WindowAverage>>(expected), ',')) {
            std::abort();
        }
    }
    return 0;
}
