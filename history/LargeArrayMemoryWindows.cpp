#include "LargeArrayMemory.h"

#include <windows.h>

size_t LargeArrayMemory::PageSize()
{
    static const size_t page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<size_t>(info.dwPageSize);
    }();
    return page;
}

// Large pages need a privilege an ordinary user lacks, so the alignment
// buys nothing here: the stretch starts where the system puts it (on its
// 64 kB allocation grain), committed as it is touched.
void* LargeArrayMemory::Map(size_t bytes, size_t)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Touching is what commits a page here; nothing asks for them in bulk.
void LargeArrayMemory::Populate(const void*, size_t) noexcept {}

void LargeArrayMemory::Unmap(void* start, size_t) noexcept
{
    VirtualFree(start, 0, MEM_RELEASE);
}
