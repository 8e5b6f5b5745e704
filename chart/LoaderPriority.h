#pragma once

// The log loader's thread runs below the window's, one file per system
// (LoaderPriorityLinux.cpp, LoaderPriorityWindows.cpp).
namespace LoaderPriority {

// Lowers the priority of the calling thread; a refusal changes nothing else.
void LowerThisThread();

}  // namespace LoaderPriority
