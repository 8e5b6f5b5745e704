#include "ProgramSettings.h"

#include "PortName.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "WindowPlacement.h"

#include <utility>

ProgramSettings::ProgramSettings(std::string exeDir, std::string userConfigDir, std::string title)
    : exeDir_(std::move(exeDir)), userConfigDir_(std::move(userConfigDir)), title_(std::move(title))
{
}

void ProgramSettings::Locate()
{
    path_ = SettingsLocation::Choose(exeDir_, userConfigDir_, title_);
}

std::string ProgramSettings::Path() const
{
    return path_.empty() ? SettingsFile::PathFor(exeDir_, title_) : path_;
}

QPoint ProgramSettings::Load(QSize frameSize, const QList<QRect>& screens)
{
    const SettingsFile::Values values = SettingsFile(SettingsLocation::SourceFor(Path(), exeDir_, title_)).Load();
    // Only the four ports with a menu entry can be opened; any other number
    // from the file means none.
    portInFile_ = values.comPort;
    savedPort_ = PortName::IsPort(values.comPort) ? values.comPort : PortName::NoPort;
    return WindowPlacement::OnScreen(QPoint(values.left, values.top), frameSize, screens);
}

void ProgramSettings::Save(QPoint position, int port) const
{
    const std::string path = Path();
    // The user's configuration folder may not exist yet; a folder that
    // cannot be made shows as the failed write of the file.
    if (path != SettingsFile::PathFor(exeDir_, title_))
        SettingsLocation::MakeFoldersFor(path);
    SettingsFile(path).Save({position.x(), position.y(), port});
}

void ProgramSettings::SaveAtClose(QPoint position, std::optional<int> port)
{
    if (port)
        savedPort_ = *port;
    try {
        Save(position, port.value_or(portInFile_));
        // A save that works ends the row of failed closes.
        saveFailed_ = false;
    } catch (const SettingsFile::WriteError&) {
        if (!std::exchange(saveFailed_, true))
            throw;
    }
}
