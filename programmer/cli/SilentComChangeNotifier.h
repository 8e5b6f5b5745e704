#pragma once

#include "ComChangeNotifier.h"

// The command line tells no other copy about the port it takes, and hears
// none: the notice travels on the desktop's session bus, which a box without
// a screen does not have, and Qt's D-Bus module is more than Qt Core. A
// window keeps offering the port until its next check; the serial library
// refuses a second opener all the same.
class SilentComChangeNotifier final : public ComChangeNotifier {
public:
    uint32_t Register(std::function<void()>) override { return 0; }
    void Post() override {}
};
