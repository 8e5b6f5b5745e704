// Windows: the registered window message between the copies, the system's
// error sound, the roaming application-data folder.
#include "DesktopServices.h"

#include "WindowsAlertSound.h"
#include "WindowsComChangeNotifier.h"

#include <QDir>
#include <QString>

#include <windows.h>

#include <shlobj.h>

namespace DesktopServices {

std::unique_ptr<ComChangeNotifier> MakeComChangeNotifier()
{
    return std::make_unique<WindowsComChangeNotifier>();
}

std::unique_ptr<AlertSound> MakeAlertSound()
{
    return std::make_unique<WindowsAlertSound>();
}

std::string UserConfigDirectory(const std::string& title)
{
    // %APPDATA%\<title>\, where a copy installed under Program Files keeps
    // the settings its folder cannot take.
    PWSTR folder = nullptr;
    std::string directory;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK) {
        const QString base = QString::fromWCharArray(folder);
        directory = QDir::toNativeSeparators(base + QLatin1Char('/') + QString::fromStdString(title) + QLatin1Char('/'))
                        .toStdString();
    }
    CoTaskMemFree(folder);
    return directory;
}

}  // namespace DesktopServices
