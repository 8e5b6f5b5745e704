#pragma once

#include "LogClaim.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Another process holding the log's claim as a logger does, until it is
// killed (SIGKILL: it never lets go itself, the kernel does).
class ClaimHolder {
public:
    ClaimHolder(const std::string& path, LogClaim::Program program, int port)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            LogClaim claim;
            const char state = claim.Take(path, program, port).status == LogClaim::Status::Claimed ? 'C' : 'R';
            (void)!::write(ready[1], &state, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char state = 0;
        claimed_ = pid_ > 0 && ::read(ready[0], &state, 1) == 1 && state == 'C';
        ::close(ready[0]);
    }
    ~ClaimHolder() { Kill(); }
    ClaimHolder(const ClaimHolder&) = delete;
    ClaimHolder& operator=(const ClaimHolder&) = delete;

    // The other process took the claim.
    bool Claimed() const { return claimed_; }
    pid_t Pid() const { return pid_; }
    // Returns once the process is gone, and with it its claim.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool claimed_ = false;
};
