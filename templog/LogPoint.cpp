#include "LogPoint.h"

#include "ContentHash.h"

#include <string>

namespace {

// The bytes read at once while hashing a long tail.
constexpr uint64_t PieceBytes = 64 * 1024;

// ContentHash of bytes [from, to) of log, read a piece at a time; nothing
// when they could not be read.
std::optional<uint64_t> HashOf(std::string_view fileName, const NotedLog& log, uint64_t from, uint64_t to)
{
    uint64_t hash = ContentHashStart;
    std::string piece;
    while (from < to) {
        const uint64_t end = to - from > PieceBytes ? from + PieceBytes : to;
        piece.clear();
        if (ReadNotedLog(fileName, log, from, end, piece) || piece.size() != end - from) {
            return std::nullopt;
        }
        hash = ContentHash(piece, hash);
        from = end;
    }
    return hash;
}

}  // namespace

std::optional<LogPoint> LogPoint::Note(std::string_view fileName, const NotedLog& log, uint64_t length,
                                       uint64_t checkFrom)
{
    if (length > log.length || checkFrom > length) {
        return std::nullopt;
    }
    const std::optional<uint64_t> head = HashOf(fileName, log, 0, std::min(HeadSpan, length));
    const std::optional<uint64_t> tail = HashOf(fileName, log, checkFrom, length);
    if (!head || !tail) {
        return std::nullopt;
    }
    return LogPoint{log.device, log.inode, length, *head, checkFrom, *tail};
}

bool LogPoint::Fits(std::string_view fileName, const NotedLog& log) const
{
    return log.device == device && log.inode == inode && log.length >= length && checkFrom <= length
           && HashOf(fileName, log, 0, std::min(HeadSpan, length)) == headHash
           && HashOf(fileName, log, checkFrom, length) == tailHash;
}
