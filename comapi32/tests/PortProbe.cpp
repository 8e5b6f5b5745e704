// A second program on the same serial library: checks a port and tries to
// take it, then lets it go. The exit status carries both answers.
#include <comapi32.h>

namespace {

constexpr int UsageError = 64;
constexpr int AccessBit = 1;
constexpr int OpenBit = 2;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return UsageError;
    int result = 0;
    if (AccessCOM(argv[1]) != 0)
        result |= AccessBit;
    if (OpenCOM(argv[1]) != 0)
        result |= OpenBit;
    CloseCOM();
    return result;
}
