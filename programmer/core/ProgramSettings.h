#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>

// The programmer's settings between runs: where their file is kept, the
// window's place and the port to open at start, and what a close does when
// they cannot be saved.
class ProgramSettings {
public:
    // exeDir: the program's folder; userConfigDir: where the file goes when
    // exeDir cannot take it (empty: always exeDir); both end with a
    // separator. The file is named after the title.
    ProgramSettings(std::string exeDir, std::string userConfigDir, std::string title);

    const std::string& ExeDir() const { return exeDir_; }

    // Chooses where the file is kept, beside the program or in the user's
    // folder. At start-up, before Load: it probes the program's folder.
    void Locate();
    // The file: the one chosen, or the one beside the program before that.
    std::string Path() const;

    // Reads the file and gives the top-left of the window's frame (of
    // frameSize), moved onto one of the screens when it lies off them all.
    // The saved port is read too.
    QPoint Load(QSize frameSize, const QList<QRect>& screens);
    // The port to open at start: 1..4, or none (0) for any other number.
    int SavedPort() const { return savedPort_; }

    // At close: keeps port as the one to open next time and writes the
    // window's position with it; no port keeps the number the file had. The first failure throws
    // SettingsFile::WriteError and the window stays; the user has been told,
    // so a second failed close in a row leaves without saving, as a window
    // that can never close is worse than a lost position.
    void SaveAtClose(QPoint position, std::optional<int> port);

private:
    // Throws SettingsFile::WriteError.
    void Save(QPoint position, int port) const;

    std::string exeDir_;
    std::string userConfigDir_;
    std::string title_;
    std::string path_;
    int savedPort_ = 0;
    // "COM port" as the file had it, also a number no menu entry has.
    int portInFile_ = 0;
    bool saveFailed_ = false;
};
