// A freedesktop desktop: the session bus, the sound theme, the base
// directories' configuration folder.
#include "DesktopServices.h"

#include "DBusComChangeNotifier.h"
#include "SettingsLocation.h"
#include "SystemAlertSound.h"

#include <cstdlib>

namespace DesktopServices {

std::unique_ptr<ComChangeNotifier> MakeComChangeNotifier()
{
    return std::make_unique<DBusComChangeNotifier>();
}

std::unique_ptr<AlertSound> MakeAlertSound()
{
    return std::make_unique<SystemAlertSound>();
}

std::string UserConfigDirectory(const std::string& title)
{
    return SettingsLocation::UserConfigDir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), title);
}

}  // namespace DesktopServices
