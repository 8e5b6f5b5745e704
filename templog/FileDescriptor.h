#pragma once

#include <unistd.h>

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
    // Returns close's own result, which can carry a late write error.
    int Close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};
