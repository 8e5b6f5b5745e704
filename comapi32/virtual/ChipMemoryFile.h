#pragma once

#include "VirtualChip.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace comvirt {

// A chip's non-volatile memory kept in a small text file between runs:
//   th=25
//   tl=18
//   status=2
// Values are decimal 0..255 (the registers' raw bytes). A file that is not
// a regular file of at most FileLimit bytes is left alone, as if missing.
class ChipMemoryFile {
public:
    explicit ChipMemoryFile(std::string path);

    static constexpr std::size_t FileLimit = 4096;
    static constexpr std::size_t LineLimit = 256;

    // The stored memory; nullopt when the file is missing or not of this
    // format (all three keys with values in range).
    std::optional<ChipMemory> Load() const;
    // Writes a temporary file beside it and renames it over the old one, so
    // a reader never sees half a file. False when that fails.
    bool Save(const ChipMemory& memory) const;

    static std::string Format(const ChipMemory& memory);
    static std::optional<ChipMemory> Parse(std::string_view text);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace comvirt
