#pragma once

#include <cstdint>
#include <functional>

// Tells every running copy of the programmer, this one included, that a
// port may have been taken or released. The notice carries nothing: a
// receiver only re-checks which ports are free.
class ComChangeNotifier {
public:
    virtual ~ComChangeNotifier() = default;

    // Starts listening; onChange runs on the interface thread for every
    // notice, from any copy. Returns a nonzero id when copies can hear each
    // other, 0 when they cannot (the program then runs on alone).
    virtual uint32_t Register(std::function<void()> onChange) = 0;

    // Sends a notice to every copy; does nothing when there is no channel.
    virtual void Post() = 0;
};
