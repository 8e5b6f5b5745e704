#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <new>

// Memory for the series' long arrays (megabytes for a year of log), asked of
// the system directly in 2 MB-aligned stretches that it may back with huge
// pages. A first touch of each ordinary 4 kB page costs a fault, which on a
// virtual machine takes microseconds; a year's readings would take thousands
// of them, a huge page one for every 512. Small arrays come from the heap.
// A stretch ends at the page after its last byte, not at the next huge page:
// the system backs only whole huge pages with huge pages, so the ragged end
// stays in small ones rather than holding up to 2 MB that is never used.
template <typename T>
class LargeArrayAllocator {
public:
    using value_type = T;

    static constexpr size_t HugePage = size_t{2} << 20;

    LargeArrayAllocator() = default;
    template <typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < HugePage) {
            return static_cast<T*>(::operator new(bytes));
        }
        const size_t rounded = Rounded(bytes);
        // Mapped a huge page longer, then trimmed to an aligned stretch.
        void* const mapped = ::mmap(nullptr, rounded + HugePage, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        char* const start = static_cast<char*>(mapped);
        const size_t misalignment = reinterpret_cast<size_t>(start) % HugePage;
        const size_t head = misalignment == 0 ? 0 : HugePage - misalignment;
        if (head > 0) {
            ::munmap(start, head);
        }
        ::munmap(start + head + rounded, HugePage - head);
        ::madvise(start + head, rounded, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(start + head);
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < HugePage) {
            ::operator delete(pointer);
        } else {
            ::munmap(pointer, Rounded(bytes));
        }
    }

    template <typename U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static size_t Rounded(size_t bytes)
    {
        static const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }
};
