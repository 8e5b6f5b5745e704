#include "ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace {

// A handle the program was started with: a file, a pipe or a console, which
// the C library's stream already writes to.
bool Valid(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void AttachParentConsole()
{
    const bool output = Valid(STD_OUTPUT_HANDLE);
    const bool error = Valid(STD_ERROR_HANDLE);
    if (output && error) {
        return;
    }
    // Started from Explorer or the Start menu there is no parent console, and
    // the program stays without one: no window of its own opens.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!output && std::freopen("CONOUT$", "w", stdout) != nullptr) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    if (!error && std::freopen("CONOUT$", "w", stderr) != nullptr) {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
}
