#pragma once

// The log's loader runs below the window's own thread, so that on a busy
// machine the window comes up and answers first. One file per system
// (ThreadPriorityPosix.cpp, ThreadPriorityWindows.cpp).
namespace ThreadPriority {

// Lowers the calling thread's priority; a system that refuses leaves it.
void LowerCurrentThread();

}  // namespace ThreadPriority
