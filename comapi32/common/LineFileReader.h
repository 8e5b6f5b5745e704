#pragma once

#include "LineSplitter.h"

#include <cstddef>
#include <string>

namespace comapi32 {

// Reads a small text file that the user or another program put in place (a
// port map, a chip's memory) line by line, without trusting what stands at
// the path. Only a regular file is opened at all: a FIFO would block the
// open or the read, a device such as /dev/zero never ends, and opening a
// serial device would raise its modem lines. The file's size and each
// line's length are bounded, so neither time nor memory grows with a
// damaged or hostile file.
class LineFileReader {
public:
    enum class Result {
        Read,        // every line was handed on
        Missing,     // nothing there, or a path we may not look into
        NotRegular,  // a FIFO, device, directory or socket: left alone
        TooLarge,    // over the size limit
        Unreadable   // open or read failed; some lines may have been handed on
    };

    struct Limits {
        std::size_t fileBytes;
        std::size_t lineBytes;  // longer lines are skipped whole
    };

    // Callers should use what they were handed only when the result is Read,
    // so that a file is taken whole or not at all.
    static Result Read(const std::string& path, const Limits& limits, const LineSplitter::LineHandler& onLine);

private:
    // Opens the file for reading when it is a regular file of at most
    // maxBytes; Read otherwise the reason not to. Only this is the
    // operating system's own (LineFileOpen<System>.cpp): what stands at a
    // path is looked at before anything is opened.
    static Result OpenRegular(const std::string& path, std::size_t maxBytes, int& fd);
    static Result ReadOpen(int fd, const Limits& limits, const LineSplitter::LineHandler& onLine);
};

}  // namespace comapi32
