#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with the additions in force.
std::vector<std::string> Environment(const std::vector<std::string>& additions)
{
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry)
        all.emplace_back(*entry);
    for (const std::string& addition : additions) {
        const std::string name = addition.substr(0, addition.find('=') + 1);
        all.erase(std::remove_if(all.begin(), all.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  all.end());
        all.push_back(addition);
    }
    return all;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess::ChildProcess(Options options)
{
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0
        || ::pipe2(err.data(), O_CLOEXEC) != 0)
        return;
    std::vector<std::string> environment = Environment(options.environment);
    std::vector<char*> envp = Pointers(environment);
    std::vector<char*> argv = Pointers(options.arguments);
    // Small inputs only: the pipe takes them whole. Written while this side
    // still holds the reading end, so a child that ends without reading them
    // (a usage error) cannot raise SIGPIPE here.
    (void)!::write(in[1], options.input.data(), options.input.size());

    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

ChildProcess::Result ChildProcess::Run(Options options, std::chrono::milliseconds timeout)
{
    ChildProcess child(std::move(options));
    return child.Wait(timeout);
}

void ChildProcess::Signal(int signal) const
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

bool ChildProcess::Pump(std::chrono::milliseconds timeout)
{
    std::array<pollfd, 2> fds = {{{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}}};
    if (outFd_ < 0 && errFd_ < 0)
        return false;
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0)
        return true;
    for (pollfd& p : fds) {
        if (p.fd < 0 || p.revents == 0)
            continue;
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
        std::string& text = p.fd == outFd_ ? out_ : err_;
        if (n > 0) {
            text.append(buffer.data(), static_cast<size_t>(n));
            continue;
        }
        ::close(p.fd);
        (p.fd == outFd_ ? outFd_ : errFd_) = -1;
    }
    return true;
}

bool ChildProcess::WaitForLines(size_t lines, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const auto enough = [&] { return static_cast<size_t>(std::count(out_.begin(), out_.end(), '\n')) >= lines; };
    // What has arrived is read even when no time is left.
    for (bool last = false; !enough();) {
        if (last || outFd_ < 0)
            return false;
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        last = left.count() == 0;
        Pump(left);
    }
    return true;
}

ChildProcess::Result ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    Result result;
    while (outFd_ >= 0 || errFd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(pid_, SIGKILL);
            break;
        }
        Pump(left);
    }
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && Clock::now() < deadline) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_ = -1;
    result.out = out_;
    result.err = err_;
    return result;
}
