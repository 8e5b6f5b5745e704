#pragma once

#include <string>

// Maps a port for the serial library loaded in this process, through the
// user's port map in a scratch configuration directory. The library finds
// that directory once, at its first call, so the first mapping must come
// before any call; later mappings rewrite the same file, which the library
// reads again at every open. The directory goes away at exit.
void MapProcessPort(const std::string& portName, const std::string& device);
