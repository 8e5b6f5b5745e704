#pragma once

#include <cstddef>

// Zeroed memory straight from the system, aligned to `alignment` (a power of
// two): what LargeArrayAllocator hands out for long arrays. One file per
// system (LargeMemoryLinux.cpp, LargeMemoryWindows.cpp).
namespace LargeMemory {

// Throws std::bad_alloc when the system has none to give.
void* Map(std::size_t bytes, std::size_t alignment);
// bytes: as given to Map.
void Unmap(void* pointer, std::size_t bytes) noexcept;
// Backs a stretch that is about to be written with memory in one go, where
// the system can (a hint: nothing happens where it cannot).
void Populate(const void* start, std::size_t bytes) noexcept;

}  // namespace LargeMemory
