#pragma once

// Gives a window program the console it was started from, for the text of
// --help, --version and a wrong command line; one file per system
// (ParentConsolePosix.cpp, ParentConsoleWindows.cpp). On POSIX the standard
// streams are the terminal's already and nothing is done. On Windows a window
// program has no console of its own: a standard stream without a valid handle
// (not redirected to a file or a pipe) is reopened on the parent's console,
// when the parent has one. Called first thing in main, before anything writes.
void AttachParentConsole();
