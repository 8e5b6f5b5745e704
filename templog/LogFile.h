#pragma once

#include "FileDescriptor.h"
#include "LogError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

class LogParser;

// Takes the log piece by piece; returns false to stop early.
using LogConsumer = std::function<bool(std::string_view)>;

// Reads the log fileName (relative to the working directory) whole, piece by
// piece, into consume.
//
// The log's flock is held only to note the log's length, and shared, so that
// readers do not keep each other out; the bytes up to that length are then
// read without it. The logging program appends whole lines
// under the same lock and never changes what is already there, so that prefix
// stays as it was noted, and the logger is kept waiting for an fstat, not a
// read. While another program holds the lock, the lock is asked for again for
// a short while before the read fails.
//
// A long log is copied on a second thread while the pieces before it are
// consumed; consume is called on the caller's thread only.
//
// Only a regular file is read: a FIFO, a device or a folder in the log's place
// fails at once ("Not a regular file"), without waiting for a writer.
//
// Errors name the file with the open error's text ("Cannot open file ..."),
// or say that the log changed while it was read ("Cannot read file ...") when
// it comes to an end before the length noted: something cut it meanwhile.
std::optional<LogError> ReadLogFile(std::string_view fileName, const LogConsumer& consume);

// The same from byte offset on, for following a growing log: reads the bytes
// from offset to the length noted under the lock and returns that length, the
// offset to go on from next time. A log now shorter than offset (replaced or
// cut) is not read, and its length is returned: the caller starts again from 0.
// When consume stops early, the returned offset is the end of the piece it
// stopped at.
std::variant<uint64_t, LogError> ReadLogFileFrom(std::string_view fileName, uint64_t offset,
                                                 const LogConsumer& consume);

// The same into a parser, whose pieces' line ends are found on the reading
// thread too: the quickest way to read a long log. Returns the offset reached,
// which is short of the noted length only when the parser failed.
std::variant<uint64_t, LogError> ParseLogFileFrom(std::string_view fileName, uint64_t offset, LogParser& parser);

// A log opened for one run, its length noted under the lock as above: what the
// run reads of it comes from this very file, whatever takes its name meanwhile.
struct NotedLog {
    FileDescriptor file{-1};
    uint64_t length = 0;
    // The file, to tell it from another that takes its name later.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Opens fileName and notes its length, as the readings above do first.
std::optional<LogError> OpenNotedLog(std::string_view fileName, NotedLog& log);
// Bytes [offset, end) of it into a parser, as ParseLogFileFrom reads; returns
// the offset reached, short of end only when the parser failed.
std::variant<uint64_t, LogError> ParseNotedLog(std::string_view fileName, const NotedLog& log, uint64_t offset,
                                               uint64_t end, LogParser& parser);
// Bytes [offset, end) of it, appended to bytes.
std::optional<LogError> ReadNotedLog(std::string_view fileName, const NotedLog& log, uint64_t offset, uint64_t end,
                                     std::string& bytes);
