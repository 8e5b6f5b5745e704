/*
 * Puts the calling thread below normal priority and ignores a refusal.
 */
#include "LoaderPriority.h"

#include <windows.h>

namespace LoaderPriority {

void LowerThisThread()
{
    (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace LoaderPriority
