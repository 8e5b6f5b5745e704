#pragma once

// The Qt platform --export draws on: one that needs no display and still
// has the system's fonts. One file per system (ExportPlatformPosix.cpp,
// ExportPlatformWindows.cpp).
namespace ExportPlatform {

// The value of -platform.
const char* Name();

}  // namespace ExportPlatform
