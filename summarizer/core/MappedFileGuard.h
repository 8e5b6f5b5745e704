#pragma once

#include <cstddef>

// Reading a mapped file that another process shrinks, or whose pages the disk
// fails to deliver, raises SIGBUS, which would end the process. While a guard
// lives, such a fault inside the window it watches makes the rest of the
// window read as zeros and is noted instead, so that the reader can give the
// error that read() would have given. Faults elsewhere go to the handler that
// was there before.
//
// One guard at a time in a process, watching from the thread that made it.
class MappedFileGuard {
public:
    MappedFileGuard();
    ~MappedFileGuard();
    MappedFileGuard(const MappedFileGuard&) = delete;
    MappedFileGuard& operator=(const MappedFileGuard&) = delete;

    // The window stays mapped until another is watched or the guard ends.
    void Watch(const void* window, size_t length);
    // A fault has been taken inside a watched window.
    bool Faulted() const;
};
