#pragma once

#include "VirtualChip.h"

#include <optional>
#include <string>
#include <string_view>

namespace comvirt {

// A chip's non-volatile memory kept in a small text file between runs:
//   th=25
//   tl=18
//   status=2
// Values are decimal 0..255 (the registers' raw bytes).
class ChipMemoryFile {
public:
    explicit ChipMemoryFile(std::string path);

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
