#pragma once

// The serial library's function of that name, or null when the library in
// use is an older one without it. One file per system defines it
// (LibrarySymbolLinux.cpp, LibrarySymbolWindows.cpp).
void* LibrarySymbol(const char* name);
