#pragma once

#include <string>
#include <vector>

// The program's arguments after its name, as UTF-8, one file per system
// (ProgramArgumentsPosix.cpp, ProgramArgumentsWindows.cpp): on POSIX argv
// itself; on Windows the wide command line, as argv there holds the ANSI
// code page's bytes and loses what that page cannot spell ("История.txt"
// under a Western one).
std::vector<std::string> ProgramArguments(int argc, char** argv);
