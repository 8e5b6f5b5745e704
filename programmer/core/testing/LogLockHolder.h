#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Another process holding the log's lock, the way the summarizer does while
// it loads the file, until told to let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int toChild[2];
        int fromChild[2];
        EXPECT_EQ(::pipe(toChild), 0);
        EXPECT_EQ(::pipe(fromChild), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            const char state = locked ? 'L' : 'E';
            (void)!::write(fromChild[1], &state, 1);
            char go;
            (void)!::read(toChild[0], &go, 1);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        release_ = toChild[1];
        char state = 0;
        EXPECT_EQ(::read(fromChild[0], &state, 1), 1);
        EXPECT_EQ(state, 'L');
        ::close(fromChild[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Returns once the other process has exited, so its lock is gone.
    void Release()
    {
        if (pid_ <= 0)
            return;
        (void)!::write(release_, "R", 1);
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};
