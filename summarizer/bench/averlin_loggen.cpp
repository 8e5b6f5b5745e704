// Writes a generated log to standard output: averlin_loggen <lines>

#include "LogGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <lines>\n", argv[0]);
        return 2;
    }
    const unsigned long long lines = std::strtoull(argv[1], nullptr, 10);
    constexpr size_t FlushAt = 1 << 20;
    LogGenerator generator;
    std::string buffer;
    for (unsigned long long i = 0; i < lines; ++i) {
        generator.AppendLine(buffer);
        if (buffer.size() >= FlushAt || i + 1 == lines) {
            if (std::fwrite(buffer.data(), 1, buffer.size(), stdout) != buffer.size()) {
                return 1;
            }
            buffer.clear();
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
