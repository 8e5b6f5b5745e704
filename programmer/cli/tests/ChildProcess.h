#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A program a test runs: its arguments, additions to the environment, working
// directory and standard input (a pipe, never a terminal); its standard
// output and error and its exit status. Killed, if still running, when it
// goes.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;    // the program first
        std::vector<std::string> environment;  // "NAME=value", over this process's own
        std::string directory;                 // empty: this process's
        std::string input;
    };

    // What a finished run left.
    struct Result {
        int status = -1;  // exit status, or 128 + the signal that ended it
        std::string out;
        std::string err;
    };

    explicit ChildProcess(Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    static Result Run(Options options, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // Reads until standard output holds lines whole lines; false on a timeout
    // or when the program ended first.
    bool WaitForLines(size_t lines, std::chrono::milliseconds timeout);
    // Reads to the end and reaps the program; on a timeout it is killed and
    // the status is -1.
    Result Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    const std::string& Out() const { return out_; }

private:
    // Reads what has arrived within timeout; false when both pipes are closed.
    bool Pump(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
};
