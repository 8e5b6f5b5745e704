#pragma once

#include <cstddef>

// The system's side of LargeArrayAllocator, one file per system
// (LargeArrayMemoryPosix.cpp, LargeArrayMemoryWindows.cpp): zeroed memory
// straight from the system, in whole pages.
namespace LargeArrayMemory {

// The system's page, to which every stretch's length is rounded.
size_t PageSize();
// A stretch of `bytes` (a whole number of pages) that starts at a multiple
// of `alignment` where the system can back it with pages that large; nullptr
// when the system has no room.
void* Map(size_t bytes, size_t alignment);
// Backs a stretch (or part of one) that is about to be written with pages at
// once, in one call rather than a fault a page; where the system cannot, the
// pages come as they are touched.
void Populate(const void* start, size_t bytes) noexcept;
// Gives back a stretch Map returned, with the length it was asked for.
void Unmap(void* start, size_t bytes) noexcept;

}  // namespace LargeArrayMemory
