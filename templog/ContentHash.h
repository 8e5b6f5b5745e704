#pragma once

#include <cstdint>
#include <string_view>

// A 64-bit FNV-1a hash: enough to tell bytes that changed from bytes that did
// not, over the few kilobytes a run checks; not proof against anyone forging
// them (the report's owner can write its files anyway).
inline uint64_t ContentHash(std::string_view bytes)
{
    constexpr uint64_t OffsetBasis = 14695981039346656037ULL;
    constexpr uint64_t Prime = 1099511628211ULL;
    uint64_t hash = OffsetBasis;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * Prime;
    }
    return hash;
}
