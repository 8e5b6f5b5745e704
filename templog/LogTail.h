#pragma once

#include "LogError.h"
#include "LogFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Follows a growing log by its bytes: each call reads only what was added
// since the call before. The lock is held only while the log's length is
// noted (ReadLogFileFrom), so the logging program never waits longer than
// that. A log that was cut, or replaced by another file under its name, is
// read again from its first byte; so is one that comes back after it was
// gone.
class LogTail {
public:
    // path: the log, relative to the working directory or absolute.
    explicit LogTail(std::string path);

    struct Outcome {
        // What was read before is void: consume got the log from its start.
        bool restarted = false;
        // Why the log could not be read (to its end) this time; the next call
        // tries again from where reading stopped.
        std::optional<LogError> error;
    };

    // Hands the bytes added since the last call to consume, piece by piece.
    // Before reading from the start (the first call, a log cut, replaced or
    // back), restarting is told the log's size, to make room for it. A log
    // that went missing after some bytes were read restarts too, as an empty
    // log with an error; while it stays missing, nothing more is said.
    Outcome ReadNew(const LogConsumer& consume, const std::function<void(uint64_t size)>& restarting = {});

    // Before the first call: goes on from offset of the file noted (device,
    // inode), as if the bytes before it had been read; a file that is not that
    // one by the first call is read from its start, restarted.
    void GoOnFrom(uint64_t offset, uint64_t device, uint64_t inode);

    const std::string& Path() const { return path_; }
    // The file being read, once a call found it.
    uint64_t Device() const { return device_; }
    uint64_t Inode() const { return inode_; }
    // The bytes read so far, from the log's start.
    uint64_t Offset() const { return offset_; }

private:
    std::optional<LogError> ReadFromOffset(const LogConsumer& consume);

    std::string path_;
    bool started_ = false;
    uint64_t offset_ = 0;
    // The file read, to notice when another takes its name.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    std::optional<LogError> error_;
};
