#include "LogReadAhead.h"

#include "LogOs.h"

#include <algorithm>

LogReadAhead::LogReadAhead(int file, uint64_t offset, uint64_t end, bool findLineEnds)
    : findLineEnds_(findLineEnds),
      buffer_(std::make_unique_for_overwrite<char[]>(Pieces * PieceSize)),
      lineEnds_(std::make_unique_for_overwrite<uint16_t[]>(Pieces * PieceSize)),
      lengths_(std::make_unique<size_t[]>(Pieces)),
      lineEndCounts_(std::make_unique<size_t[]>(Pieces))
{
    reader_ = std::thread([this, file, offset, end] { Read(file, offset, end); });
}

LogReadAhead::~LogReadAhead()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    released_.notify_one();
    reader_.join();
}

bool LogReadAhead::Next(std::string_view& piece, std::optional<std::span<const uint16_t>>& lineEnds, int& errorNumber)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The pieces handed out so far are done with.
    releasedCount_ = handedOut_;
    if (readerWaiting_ && filledCount_ + Refill <= releasedCount_ + Pieces) {
        readerWaiting_ = false;
        released_.notify_one();
    }
    while (filledCount_ == handedOut_ && !finished_) {
        scanWaiting_ = true;
        filled_.wait(lock);
    }
    if (filledCount_ > handedOut_) {
        const size_t slot = handedOut_ % Pieces;
        piece = {buffer_.get() + slot * PieceSize, lengths_[slot]};
        if (lineEndCounts_[slot] == NotFound) {
            lineEnds.reset();
        } else {
            lineEnds.emplace(lineEnds_.get() + slot * PieceSize, lineEndCounts_[slot]);
        }
        ++handedOut_;
        return true;
    }
    piece = {};
    lineEnds.reset();
    errorNumber = error_;
    return !failed_;
}

void LogReadAhead::Read(int file, uint64_t offset, uint64_t end)
{
    bool failed = false;
    int error = 0;
    bool afterCr = false;
    while (offset < end) {
        uint64_t piece = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            piece = filledCount_;
            if (piece == releasedCount_ + Pieces) {
                readerWaiting_ = true;
                released_.wait(lock, [this] { return stopping_ || !readerWaiting_; });
            }
            if (stopping_) {
                return;
            }
        }
        // Outside the lock: the slot is the reader's alone until filledCount_ passes it.
        const size_t slot = piece % Pieces;
        char* const at = buffer_.get() + slot * PieceSize;
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(PieceSize, end - offset));
        size_t length = 0;
        while (length < wanted) {
            int readError = 0;
            const int64_t got = templog::os::ReadAt(file, at + length, wanted - length, offset + length, readError);
            if (got <= 0) {
                // At 0, cut below the noted length by a writer that ignores the lock.
                failed = true;
                error = got == 0 ? 0 : readError;
                break;
            }
            length += static_cast<size_t>(got);
        }
        if (failed) {
            break;
        }
        offset += length;
        size_t lineEndCount = NotFound;
        if (findLineEnds_ && ScanHasAPieceWaiting()) {
            lineEndCount = finder_.FindAll({at, length}, afterCr, lineEnds_.get() + slot * PieceSize);
        }
        afterCr = at[length - 1] == '\r';
        const std::lock_guard<std::mutex> lock(mutex_);
        lengths_[slot] = length;
        lineEndCounts_[slot] = lineEndCount;
        filledCount_ = piece + 1;
        if (scanWaiting_) {
            scanWaiting_ = false;
            filled_.notify_one();
        }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    failed_ = failed;
    error_ = error;
    if (scanWaiting_) {
        scanWaiting_ = false;
        filled_.notify_one();
    }
}

bool LogReadAhead::ScanHasAPieceWaiting()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return filledCount_ > handedOut_;
}
