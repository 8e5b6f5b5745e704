#pragma once

#include "ComApiSerialAdapter.h"
#include "DBusComChangeNotifier.h"
#include "SteadyClock.h"
#include "SystemAlertSound.h"
#include "Tervalo_Main.h"

// The programmer as it runs for the user: the main window over the shared
// serial library, the real clock, the sound theme and the session bus.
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
    SystemAlertSound alert_;
    DBusComChangeNotifier notifier_;
    TMainForm window_;
};
