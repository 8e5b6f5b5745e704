#pragma once

#include "LogOs.h"

// Owns an open file descriptor; a negative one is a failed open.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    bool IsOpen() const { return fd_ >= 0; }
    // Hands the descriptor over, to be closed by its new owner.
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // 0, or the error of the close itself, which can be a late write error.
    int Close()
    {
        const int result = fd_ >= 0 ? templog::os::Close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};
