/*
 * Sets the calling thread's priority to below normal through Win32.
 */
#include "ThreadPriority.h"

#include <windows.h>

void ThreadPriority::LowerCurrentThread()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
