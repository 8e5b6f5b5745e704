#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Linux gives each thread its own nice value.
constexpr int LoaderNiceness = 10;

}  // namespace

void ThreadPriority::LowerCurrentThread()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), LoaderNiceness);
}
