#pragma once

#include "LineEndFinder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

// Reads bytes [offset, end) of an open file into a small ring of pieces on a
// thread of its own, so that the copy out of the page cache, a third of a run,
// overlaps the reading of the lines before instead of adding to it. The ring is
// reused throughout: memory does not grow with the file.
//
// The thread may also find where the pieces' lines end, another sixth of a run,
// but only while the scan has a piece waiting: when the scan is the faster of
// the two (another program holding the second core, say), the scan finds them
// itself, and the work stays balanced between the two threads.
class LogReadAhead {
public:
    // Line ends are offsets within a piece: 16 bits each.
    static constexpr size_t PieceSize = LineEndFinder::LargestPiece;

    // Starts reading; throws std::system_error when no thread can be had.
    LogReadAhead(int file, uint64_t offset, uint64_t end, bool findLineEnds);
    // Stops the reading, wherever it is.
    ~LogReadAhead();
    LogReadAhead(const LogReadAhead&) = delete;
    LogReadAhead& operator=(const LogReadAhead&) = delete;

    // The next piece and, when found, its line ends as LogParser::Feed takes
    // them; valid until the next call; an empty piece once all is read. False
    // when the read failed, with errorNumber the system's error, or 0 when the
    // file came to an end before end (it was cut meanwhile).
    bool Next(std::string_view& piece, std::optional<std::span<const uint16_t>>& lineEnds, int& errorNumber);

private:
    // Pieces in the ring: one being scanned, the rest being filled meanwhile.
    static constexpr uint64_t Pieces = 8;
    // A reader that finds the ring full sleeps until this many pieces are free:
    // waking a thread costs some microseconds on a virtual machine, too much to
    // pay for every piece.
    static constexpr uint64_t Refill = Pieces / 2;

    static constexpr size_t NotFound = SIZE_MAX;  // a piece's line ends, not looked for

    void Read(int file, uint64_t offset, uint64_t end);
    bool ScanHasAPieceWaiting();

    const bool findLineEnds_;
    // Not cleared first: every byte and end handed out has been written.
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<uint16_t[]> lineEnds_;  // PieceSize a slot: every byte may end a line
    std::unique_ptr<size_t[]> lengths_;
    std::unique_ptr<size_t[]> lineEndCounts_;
    LineEndFinder finder_;  // the reader's
    std::mutex mutex_;
    std::condition_variable filled_;    // the scan waits on it
    std::condition_variable released_;  // the reader waits on it
    uint64_t filledCount_ = 0;          // pieces read so far
    uint64_t handedOut_ = 0;            // pieces handed to the scan
    uint64_t releasedCount_ = 0;        // pieces the scan is done with
    bool scanWaiting_ = false;
    bool readerWaiting_ = false;
    bool finished_ = false;  // all read, or failed
    bool failed_ = false;
    int error_ = 0;  // of a failure: the system's, or 0 for a file cut short
    bool stopping_ = false;
    std::thread reader_;
};
