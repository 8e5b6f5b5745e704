#include "LibrarySymbol.h"

#include <windows.h>

namespace {

constexpr char LibraryName[] = "comapi32.dll";

}  // namespace

void* LibrarySymbol(const char* name)
{
    // Loaded with the program, which links it; its exports are by name.
    const HMODULE library = GetModuleHandleA(LibraryName);
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
