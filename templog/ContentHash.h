#pragma once

#include <cstdint>
#include <string_view>

// A 64-bit FNV-1a hash: enough to tell bytes that changed from bytes that did
// not (a kept file's tail, a garbled file, a zone's changes); not proof
// against anyone forging them (the files' owner can write them anyway).
constexpr uint64_t ContentHashStart = 14695981039346656037ULL;

// hash: what the bytes before these gave, to hash a sequence piece by piece.
constexpr uint64_t ContentHash(std::string_view bytes, uint64_t hash = ContentHashStart)
{
    constexpr uint64_t Prime = 1099511628211ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * Prime;
    }
    return hash;
}
