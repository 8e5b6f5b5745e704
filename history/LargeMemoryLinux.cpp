// Linux: an anonymous mapping trimmed to an aligned stretch, offered to the
// kernel for huge pages.
#include "LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace LargeMemory {

namespace {

std::size_t Rounded(std::size_t bytes)
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* Map(std::size_t bytes, std::size_t alignment)
{
    const std::size_t rounded = Rounded(bytes);
    // Mapped an alignment longer, then trimmed to an aligned stretch.
    void* const mapped = ::mmap(nullptr, rounded + alignment, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const start = static_cast<char*>(mapped);
    const std::size_t misalignment = reinterpret_cast<std::size_t>(start) % alignment;
    const std::size_t head = misalignment == 0 ? 0 : alignment - misalignment;
    if (head > 0) {
        ::munmap(start, head);
    }
    ::munmap(start + head + rounded, alignment - head);
    ::madvise(start + head, rounded, MADV_HUGEPAGE);
    return start + head;
}

void Unmap(void* pointer, std::size_t bytes) noexcept
{
    ::munmap(pointer, Rounded(bytes));
}

void Populate(const void* start, std::size_t bytes) noexcept
{
    ::madvise(const_cast<void*>(start), bytes, MADV_POPULATE_WRITE);
}

}  // namespace LargeMemory
