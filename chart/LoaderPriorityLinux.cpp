#include "LoaderPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace LoaderPriority {

namespace {

// Linux gives a thread its own niceness; Qt's thread priorities do nothing
// under the normal scheduler.
constexpr int LoaderNiceness = 10;

}  // namespace

void LowerThisThread()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), LoaderNiceness);
}

}  // namespace LoaderPriority
