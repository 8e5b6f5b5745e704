// Every parser of files that others put in place, under libFuzzer: the
// port map's lines, the virtual library's ports.conf and chip memory, and
// other programs' lock files. Besides not crashing, the line splitter must
// hand on only whole lines within its limit, however the text arrives.
#include "ChipMemoryFile.h"
#include "LineSplitter.h"
#include "LockFile.h"
#include "PortMap.h"
#include "PortsConfig.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::size_t SplitterLimit = 64;
// Feeds the text in pieces of this size as well, as a file read arrives.
constexpr std::size_t PieceSize = 7;

void CheckLine(std::string_view line)
{
    if (line.size() > SplitterLimit || line.find('\n') != std::string_view::npos)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t whole = 0;
    comapi32::LineSplitter::Split(text, SplitterLimit, [&](std::string_view line) {
        CheckLine(line);
        ++whole;
        const comapi32::PortMap::Entry entry = comapi32::PortMap::ParseLine(line);
        if (entry.port != 0 && (entry.device.empty() || entry.device.front() != '/'))
            __builtin_trap();
    });
    std::size_t pieces = 0;
    comapi32::LineSplitter splitter(SplitterLimit, [&](std::string_view line) {
        CheckLine(line);
        ++pieces;
    });
    for (std::size_t at = 0; at < size; at += PieceSize)
        splitter.Feed(text.substr(at, PieceSize));
    splitter.Finish();
    if (pieces != whole)
        __builtin_trap();

    (void)comvirt::PortsConfig::Parse(text);
    (void)comvirt::ChipMemoryFile::Parse(text);
    if (const auto pid = comapi32::LockFile::ParsePid(text); pid && *pid <= 0)
        __builtin_trap();
    return 0;
}
