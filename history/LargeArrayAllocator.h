#pragma once

#include "LargeArrayMemory.h"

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
// The stretches come from LargeMemory, the system's own.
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
        void* const start = LargeArrayMemory::Map(Rounded(bytes), HugePage);
        if (start == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(start);
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < HugePage) {
            ::operator delete(pointer);
        } else {
            LargeArrayMemory::Unmap(pointer, Rounded(bytes));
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
        const size_t page = LargeArrayMemory::PageSize();
        return (bytes + page - 1) / page * page;
    }
};
