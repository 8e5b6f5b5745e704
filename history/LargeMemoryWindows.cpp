// Windows: committed pages from VirtualAlloc, which starts every allocation on
// a 64 kB boundary; huge pages there need a privilege a user does not have,
// so the alignment beyond that is not sought.
#include "LargeMemory.h"

#include <windows.h>

#include <new>

namespace LargeMemory {

void* Map(std::size_t bytes, std::size_t)
{
    void* const memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void Unmap(void* pointer, std::size_t) noexcept
{
    (void)VirtualFree(pointer, 0, MEM_RELEASE);
}

void Populate(const void* start, std::size_t bytes) noexcept
{
    WIN32_MEMORY_RANGE_ENTRY range{const_cast<void*>(start), bytes};
    (void)PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
}

}  // namespace LargeMemory
