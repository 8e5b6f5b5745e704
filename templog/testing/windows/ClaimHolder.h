#pragma once

#include "LogClaim.h"
#include "LogOs.h"

#include <string>

// The log's claim held elsewhere, as a logger holds it. On Windows a range
// lock belongs to the handle that took it, so a claim taken on another handle
// of this process meets every other handle as another program's would; the
// system lets go of it when the handle is closed, which Kill does (a killed
// holder's handles are closed the same way).
class ClaimHolder {
public:
    ClaimHolder(const std::string& path, LogClaim::Program program, int port)
    {
        claimed_ = claim_.Take(path, program, port).status == LogClaim::Status::Claimed;
    }

    bool Claimed() const { return claimed_; }
    // The holder's process number: this process's.
    int Pid() const { return static_cast<int>(templog::os::ProcessId()); }
    void Kill() { claim_.Release(); }

private:
    LogClaim claim_;
    bool claimed_ = false;
};
