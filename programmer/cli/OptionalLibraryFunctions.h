#pragma once

#include <comapi32.h>

#include <cstdint>

// The serial library's functions that came after the first nine, looked up
// at run time so that an older library still loads; null when missing.
class OptionalLibraryFunctions {
public:
    using InspectFunction = int32_t (*)(const char* portName, ComPortInfo* info);
    using LostFunction = int32_t (*)();

    static InspectFunction Inspect();
    static LostFunction Lost();
};
