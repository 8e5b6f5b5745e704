#include "LogFile.h"

#include "FileDescriptor.h"
#include "LogParser.h"
#include "LogReadAhead.h"

#include "LogOs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace os = templog::os;

namespace {

// The log is copied into buffers reused piece after piece, large enough that
// the system calls cost nothing next to the scan, small enough to stay in the
// cache while it is scanned. (Mapping the log instead cost three to four times
// as much per page on the 2-core virtual machine it was measured on.)
constexpr size_t PieceSize = LogReadAhead::PieceSize;
// A log this long is copied on a thread of its own while the pieces before are
// scanned; a shorter piece (a few new lines, say) is not worth the thread.
constexpr uint64_t LeastForReadAhead = 4 * PieceSize;

// The logging program holds the lock for one appended line, well under a
// millisecond. Asking again every 15 ms for up to a second outlasts any append,
// even on a busy disk, and keeps no one waiting long for a report when
// something else holds the log for good.
constexpr auto LockRetryInterval = std::chrono::milliseconds(15);
constexpr auto LockWaitLimit = std::chrono::seconds(1);

constexpr std::string_view NotAFile = "Not a regular file";

// Takes the shared lock, asking again while another program holds it; the
// error when it cannot be had, 0 once held.
int LockShared(int file)
{
    const auto deadline = std::chrono::steady_clock::now() + LockWaitLimit;
    int error = 0;
    while ((error = os::TryLock(file, os::LockMode::Shared)) != 0) {
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return error;
        }
        std::this_thread::sleep_for(LockRetryInterval);
    }
    return 0;
}

// feed(piece, lineEnds), lineEnds those found if any, returns false to stop
// early.
template <typename Feed>
std::variant<uint64_t, LogError> ReadAhead(std::string_view fileName, int file, uint64_t offset, uint64_t end,
                                           bool findLineEnds, const Feed& feed)
{
    LogReadAhead pieces(file, offset, end, findLineEnds);
    std::string_view piece;
    std::optional<std::span<const uint16_t>> lineEnds;
    int errorNumber = 0;
    while (offset < end) {
        if (!pieces.Next(piece, lineEnds, errorNumber)) {
            return errorNumber == 0 ? LogError::LogChanged(fileName) : LogError::LogUnreadable(fileName, errorNumber);
        }
        offset += piece.size();
        if (!feed(piece, lineEnds)) {
            break;
        }
    }
    return offset;
}

std::variant<uint64_t, LogError> ReadHere(std::string_view fileName, int file, uint64_t offset, uint64_t end,
                                          const LogConsumer& consume)
{
    std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(PieceSize, end - offset)));
    while (offset < end) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(piece.size(), end - offset));
        int error = 0;
        const int64_t got = os::ReadAt(file, piece.data(), wanted, offset, error);
        if (got < 0) {
            return LogError::LogUnreadable(fileName, error);
        }
        if (got == 0) {
            // Cut below the noted length by a writer that ignores the lock.
            return LogError::LogChanged(fileName);
        }
        offset += static_cast<uint64_t>(got);
        if (!consume({piece.data(), static_cast<size_t>(got)})) {
            break;
        }
    }
    return offset;
}

std::optional<LogError> OpenNoted(std::string_view fileName, NotedLog& log)
{
    const std::string name(fileName);
    // Opening a FIFO does not wait for a writer.
    int error = 0;
    log.file.Reset(os::Open(name, {}, error));
    // A folder too: where it opens for reading, its bytes are no text.
    if (error == EISDIR) {
        return LogError::LogUnreadable(fileName, NotAFile);
    }
    if (!log.file.IsOpen()) {
        return LogError::LogUnreadable(fileName, error);
    }
    os::FileStatus status;
    if ((error = os::Status(log.file.get(), status)) != 0) {
        return LogError::LogUnreadable(fileName, error);
    }
    if (!status.regular) {
        return LogError::LogUnreadable(fileName, NotAFile);
    }
    if ((error = LockShared(log.file.get())) != 0) {
        return LogError::LogUnreadable(fileName, error);
    }
    error = os::Status(log.file.get(), status);
    os::Unlock(log.file.get());
    if (error != 0) {
        return LogError::LogUnreadable(fileName, error);
    }
    log.length = status.size;
    log.device = status.device;
    log.inode = status.inode;
    return std::nullopt;
}

// Hands the range [offset, end) of the noted log to read(file, offset, end),
// on whichever thread.
template <typename Read>
std::variant<uint64_t, LogError> ReadRange(const NotedLog& log, uint64_t offset, uint64_t end, const Read& read)
{
    if (end <= offset) {
        return end;
    }
    os::AdviseSequential(log.file.get(), offset, end - offset);
    return read(log.file.get(), offset, end);
}

// Opens the log, notes its length under the lock and hands the range from
// offset to that length to read(file, offset, end), on whichever thread.
template <typename Read>
std::variant<uint64_t, LogError> ReadNoted(std::string_view fileName, uint64_t offset, const Read& read)
{
    NotedLog log;
    if (auto error = OpenNoted(fileName, log)) {
        return std::move(*error);
    }
    if (log.length <= offset) {
        return log.length;
    }
    return ReadRange(log, offset, log.length, read);
}

// Into a parser, the pieces' line ends found on the reading thread.
std::variant<uint64_t, LogError> ParseRange(std::string_view fileName, int file, uint64_t from, uint64_t end,
                                            LogParser& parser)
{
    if (end - from > LeastForReadAhead) {
        try {
            return ReadAhead(
                fileName, file, from, end, true,
                [&parser](std::string_view piece, const std::optional<std::span<const uint16_t>>& lineEnds) {
                    return lineEnds ? parser.Feed(piece, *lineEnds) : parser.Feed(piece);
                });
        } catch (const std::system_error&) {
            // No thread to be had: read it here.
        }
    }
    return ReadHere(fileName, file, from, end, [&parser](std::string_view piece) { return parser.Feed(piece); });
}

}  // namespace

std::optional<LogError> ReadLogFile(std::string_view fileName, const LogConsumer& consume)
{
    auto read = ReadLogFileFrom(fileName, 0, consume);
    if (auto* error = std::get_if<LogError>(&read)) {
        return std::move(*error);
    }
    return std::nullopt;
}

std::variant<uint64_t, LogError> ReadLogFileFrom(std::string_view fileName, uint64_t offset, const LogConsumer& consume)
{
    return ReadNoted(fileName, offset, [&](int file, uint64_t from, uint64_t end) {
        if (end - from > LeastForReadAhead) {
            try {
                return ReadAhead(fileName, file, from, end, false,
                                 [&consume](std::string_view piece, const auto&) { return consume(piece); });
            } catch (const std::system_error&) {
                // No thread to be had: read it here.
            }
        }
        return ReadHere(fileName, file, from, end, consume);
    });
}

std::variant<uint64_t, LogError> ParseLogFileFrom(std::string_view fileName, uint64_t offset, LogParser& parser)
{
    return ReadNoted(fileName, offset, [&](int file, uint64_t from, uint64_t end) {
        return ParseRange(fileName, file, from, end, parser);
    });
}

std::optional<LogError> OpenNotedLog(std::string_view fileName, NotedLog& log)
{
    return OpenNoted(fileName, log);
}

std::variant<uint64_t, LogError> ParseNotedLog(std::string_view fileName, const NotedLog& log, uint64_t offset,
                                               uint64_t end, LogParser& parser)
{
    return ReadRange(log, offset, std::min(end, log.length), [&](int file, uint64_t from, uint64_t to) {
        return ParseRange(fileName, file, from, to, parser);
    });
}

std::optional<LogError> ReadNotedLog(std::string_view fileName, const NotedLog& log, uint64_t offset, uint64_t end,
                                     std::string& bytes)
{
    end = std::min(end, log.length);
    if (end <= offset) {
        return std::nullopt;
    }
    const size_t before = bytes.size();
    bytes.resize(before + static_cast<size_t>(end - offset));
    size_t at = before;
    auto read = ReadHere(fileName, log.file.get(), offset, end, [&](std::string_view piece) {
        std::memmove(bytes.data() + at, piece.data(), piece.size());
        at += piece.size();
        return true;
    });
    if (auto* error = std::get_if<LogError>(&read)) {
        bytes.resize(before);
        return std::move(*error);
    }
    return std::nullopt;
}
