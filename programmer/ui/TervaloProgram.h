#pragma once

#include "ComApiSerialAdapter.h"
#include "DesktopServices.h"
#include "SteadyClock.h"
#include "Tervalo_Main.h"

#include <memory>

// The programmer as it runs for the user: the main window over the shared
// serial library, the real clock, and the desktop's error sound and
// channel between the copies.
// Needs the application object to exist.
class TervaloProgram {
public:
    static constexpr const char* Title = "Tervalo";
    // Name of the installed desktop entry, so desktops match the window to it.
    static constexpr const char* DesktopEntry = "tervalo";

    TervaloProgram();

    TMainForm& Window() { return window_; }

private:
    ComApiSerialAdapter adapter_;
    SteadyClock clock_;
    std::unique_ptr<AlertSound> alert_;
    std::unique_ptr<ComChangeNotifier> notifier_;
    TMainForm window_;
};
