#pragma once

#include <cstddef>

// Reading a mapped file that another process shrinks, or whose pages the disk
// fails to deliver, raises SIGBUS, which would end the process. While a guard
// lives, such a fault inside its window makes the rest of the window read as
// zeros and is noted instead, so that the reader can give the error that read()
// would have given. Faults elsewhere go to the handler that was there before.
//
// One guard at a time in a process; the window stays mapped while it lives.
class MappedFileGuard {
public:
    MappedFileGuard(const void* window, size_t length);
    ~MappedFileGuard();
    MappedFileGuard(const MappedFileGuard&) = delete;
    MappedFileGuard& operator=(const MappedFileGuard&) = delete;

    // A fault has been taken inside the window.
    bool Faulted() const;
};
