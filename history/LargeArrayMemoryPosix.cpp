/*
 * Hands out private anonymous mappings, aligned by mapping too much and trimming both ends; the
 * madvise calls are hints whose failure is ignored.
 */
#include "LargeArrayMemory.h"

#include <sys/mman.h>
#include <unistd.h>

size_t LargeArrayMemory::PageSize()
{
    static const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void* LargeArrayMemory::Map(size_t bytes, size_t alignment)
{
    // Mapped one alignment longer, then trimmed to an aligned stretch, which
    // the system may back with huge pages.
    void* const mapped =
        ::mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    char* const start = static_cast<char*>(mapped);
    const size_t misalignment = reinterpret_cast<size_t>(start) % alignment;
    // With an alignment of 2 MB and a start 0.5 MB past a boundary, head is 1.5 MB and 0.5 MB is
    // cut after the stretch.
    const size_t head = misalignment == 0 ? 0 : alignment - misalignment;
    // munmap rejects a length of zero, so an aligned start skips this; the cut at the end is never
    // empty, as head stays below alignment.
    if (head > 0) {
        ::munmap(start, head);
    }
    ::munmap(start + head + bytes, alignment - head);
    ::madvise(start + head, bytes, MADV_HUGEPAGE);
    return start + head;
}

void LargeArrayMemory::Populate(const void* start, size_t bytes) noexcept
{
    ::madvise(const_cast<void*>(start), bytes, MADV_POPULATE_WRITE);
}

void LargeArrayMemory::Unmap(void* start, size_t bytes) noexcept
{
    ::munmap(start, bytes);
}
