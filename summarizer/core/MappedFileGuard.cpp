#include "MappedFileGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Set and cleared by the guard on its thread, read by the handler on the
// faulting thread: a fault on another thread never matches the window.
thread_local uintptr_t t_windowBegin = 0;
thread_local uintptr_t t_windowEnd = 0;
thread_local uintptr_t t_pageSize = 0; // asked for outside the handler, where it is safe
thread_local volatile sig_atomic_t t_faulted = 0;
struct sigaction g_previousAction {};

void OnBusError(int, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (address >= t_windowBegin && address < t_windowEnd) {
        const uintptr_t page = address & ~(t_pageSize - 1);
        // Anonymous pages read as zeros; the instruction is tried again on them.
        if (::mmap(reinterpret_cast<void*>(page), t_windowEnd - page, PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            t_faulted = 1;
            errno = savedErrno;
            return;
        }
    }
    // Not ours, or no way around it: the fault comes again under the old handler.
    ::sigaction(SIGBUS, &g_previousAction, nullptr);
    errno = savedErrno;
}

} // namespace

MappedFileGuard::MappedFileGuard()
{
    t_pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    t_faulted = 0;
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousAction);
}

MappedFileGuard::~MappedFileGuard()
{
    ::sigaction(SIGBUS, &g_previousAction, nullptr);
    t_windowBegin = 0;
    t_windowEnd = 0;
}

void MappedFileGuard::Watch(const void* window, size_t length)
{
    t_windowBegin = reinterpret_cast<uintptr_t>(window);
    t_windowEnd = t_windowBegin + length;
}

bool MappedFileGuard::Faulted() const
{
    return t_faulted != 0;
}
