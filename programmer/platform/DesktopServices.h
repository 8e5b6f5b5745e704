#pragma once

#include "AlertSound.h"
#include "ComChangeNotifier.h"

#include <memory>
#include <string>

// What the window program takes from the desktop it runs on. Each system has
// its own file that defines these (DesktopServicesLinux.cpp, ...Windows.cpp).
namespace DesktopServices {

// The channel over which the copies of the programmer tell each other about
// ports taken and released.
std::unique_ptr<ComChangeNotifier> MakeComChangeNotifier();

// The sound of an error box.
std::unique_ptr<AlertSound> MakeAlertSound();

// The user's own folder for the settings of the program called title, ending
// with a separator; empty when there is none.
std::string UserConfigDirectory(const std::string& title);

}  // namespace DesktopServices
