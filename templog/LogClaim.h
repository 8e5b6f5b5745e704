#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One writer per log. A logging program holds a claim on the log it writes for
// as long as it writes it, and a second logger is refused, naming the first:
// two sensors' readings interleaved in one log would ruin every average.
//
// The claim is a lock of the open file description (fcntl's F_OFD_SETLK) on a
// byte range far past the end of any log. Readers, and each append, take the
// whole file's flock, which on a local file system never meets such a range
// lock: they neither see the claim nor wait for it. The kernel drops the lock
// with the holder's descriptor, so a logger that ends, or is killed, leaves no
// claim behind, and nothing is put in the log's folder. Such a lock names no
// process to others, so the holder's program, port and process number are
// written into the range's length, where a refused logger reads them back.
class LogClaim {
public:
    // The programs that log, by the names their users know them by.
    enum class Program : uint8_t { Tervalo, TervaloCli };
    static constexpr std::array<std::string_view, 2> ProgramNames = {"Tervalo", "tervalo-cli"};

    struct Holder {
        Program program = Program::Tervalo;
        int port = 0;  // n of COMn
        int64_t processId = 0;
    };

    enum class Status {
        Claimed,        // this program now writes the log
        HeldElsewhere,  // another logger does: holder says which
        NotClaimed,     // no log to claim (missing, refused, not a file), or a
                        // file system whose flock is itself a range lock
    };
    struct Outcome {
        Status status = Status::NotClaimed;
        Holder holder;  // for HeldElsewhere
    };

    // %1: the log's path, %2: the program, %3: the port's name, %4: the
    // holder's process number.
    static constexpr std::string_view HeldElsewhereText =
        "The temperature log \"%1\" is being written by %2 on %3 (process %4).";

    // Where the claim's range starts: 4 EiB, past any file a log could grow to,
    // and leaving room below the largest offset for the holder's details.
    static constexpr int64_t ClaimOffset = int64_t{1} << 62;
    // The details are packed as ((process * PortSlots) + port) * ProgramSlots
    // + program; a process number is at most 2^22 on Linux.
    static constexpr int64_t PortSlots = 256;
    static constexpr int64_t ProgramSlots = 16;

    LogClaim() = default;
    ~LogClaim() { Release(); }
    LogClaim(const LogClaim&) = delete;
    LogClaim& operator=(const LogClaim&) = delete;

    // Claims the log at path (relative to the working directory, or absolute)
    // for program on port, letting go of any log claimed before. A log that is
    // not there is not made: it is claimed when it is written.
    Outcome Take(const std::string& path, Program program, int port);
    // Lets go of the log: another logger may write it now.
    void Release();

    bool Held() const { return fd_ >= 0; }
    // The claim is on the file now at path (not one moved away or replaced).
    bool Covers(const std::string& path) const;

    // The refusal, whole, naming the log by logPath.
    static std::string HeldElsewhereMessage(std::string_view logPath, const Holder& holder);

private:
    int fd_ = -1;
};
