// Any bytes as a kept block summary: no crash. The bytes go in twice: as they
// are, and as pages and an index between a head and a trailer that match,
// so that the fuzzer reaches the summary's own fields. A summary that reads
// is then used as the chart uses it (a span read from the log's bytes, its
// end with a line still being written, more lines appended); what reads is
// written back unchanged; read from a file, the same bytes are taken or
// refused alike. A page that is not what its index says throws as it is
// read, and only that.

#include "BlockSummary.h"
#include "BlockSummaryFile.h"
#include "ContentHash.h"
#include "LocalClock.h"
#include "ProgramVersion.h"

#include <QTimeZone>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Lines to read spans from and to append: a few readings, a bad line last.
constexpr std::string_view SomeLog =
    "14.03.2005 12:30:05 23\r\n14.03.2005 12:30:16 -05\r\n14.03.2005 12:40:00 21\n14.03.2005 12:40:11 x\r\n";

// The first two bytes say how many of the rest are pages; the others are
// the index.
std::string WithHeader(std::string_view fields, const BlockSummaryFile::Key& key)
{
    std::string bytes = "tervalo block summary\n";
    const uint32_t format = BlockSummaryFile::FormatVersion;
    bytes.append(reinterpret_cast<const char*>(&format), sizeof format);
    const uint64_t versionLength = std::strlen(ProgramVersion);
    bytes.append(reinterpret_cast<const char*>(&versionLength), sizeof versionLength);
    bytes.append(ProgramVersion);
    bytes.append(reinterpret_cast<const char*>(&key), sizeof key);
    const uint64_t headHash = ContentHash(bytes);
    size_t pages = 0;
    if (fields.size() >= 2) {
        pages = (static_cast<uint8_t>(fields[0]) | static_cast<size_t>(static_cast<uint8_t>(fields[1])) << 8)
                % (fields.size() - 1);
        fields.remove_prefix(2);
    }
    bytes.append(fields.substr(0, pages));
    const uint64_t indexAt = bytes.size();
    const std::string_view index = fields.substr(pages);
    bytes.append(index);
    const uint64_t checksum = ContentHash(index, headHash);
    bytes.append(reinterpret_cast<const char*>(&indexAt), sizeof indexAt);
    bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    return bytes;
}

// The same bytes read from a file piece by piece, as the cache reads them:
// taken exactly when the bytes are.
bool ReadFromFile(const std::string& bytes, const BlockSummaryFile::Key& key, const LocalClock& clock)
{
    static const std::string path = "/tmp/block_summary_file_fuzz." + std::to_string(::getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::abort();
    }
    std::fclose(file);
    const bool read = BlockSummaryFile::DecodeFile(path, key, clock).has_value();
    std::remove(path.c_str());
    return read;
}

void Use(const std::string& bytes, const BlockSummaryFile::Key& key, const LocalClock& clock)
{
    auto decoded = BlockSummaryFile::Decode(bytes, key, clock);
    if (ReadFromFile(bytes, key, clock) != decoded.has_value()) {
        std::abort();
    }
    if (!decoded) {
        return;
    }
    BlockSummary& summary = *decoded->summary;
    try {
        const std::string encoded = BlockSummaryFile::Encode(summary, key, decoded->point);
        if (encoded != bytes) {
            std::abort();  // what was read is written back the same
        }
    } catch (const std::runtime_error&) {
        if (!summary.Broken()) {
            std::abort();  // only an unreadable page may stop it
        }
        return;
    }
    const size_t blocks = summary.BlockCount();
    summary.ReadingsOf(0, blocks, SomeLog);
    summary.ReadingsOf(blocks / 2, blocks, SomeLog.substr(SomeLog.size() / 3));
    summary.BlockAt(summary.Empty() ? 0 : summary.LastBlock().lastTime);
    summary.EndingWith(SomeLog.substr(SomeLog.size() - 30));
    summary.Append(SomeLog);
    // Written and read again; a state made up by the fuzzer may grow past
    // what a file may hold, and then reads as none.
    const LogPoint grown{key.device, key.inode, summary.Covered(), 0, LogPoint::TailFrom(summary.Covered()), 0};
    BlockSummaryFile::Decode(BlockSummaryFile::Encode(summary, key, grown), key, clock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LocalClock clock(QTimeZone::utc());
    const BlockSummaryFile::Key key{1, 2, clock.Fingerprint()};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Use(std::string(input), key, clock);
    Use(WithHeader(input, key), key, clock);
    return 0;
}
