#include "SettingsFile.h"

#include "IniFile.h"
#include "SettingsText.h"
#include "ThresholdParser.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <utility>

namespace {

QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Numbers are read as the decimal threshold field reads them: optional sign,
// decimal digits or hexadecimal ones after "$", "x" or "0x".
int ReadInteger(const IniFile& ini, const char* key, int fallback)
{
    int value = 0;
    const auto text = ini.ReadString(SettingsFile::Section, key);
    return text && ThresholdParser::ReadInteger(QString::fromStdString(*text), value) ? value : fallback;
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::string SettingsFile::PathFor(const std::string& exeDir, const std::string& title)
{
    return exeDir + title + Extension;
}

SettingsFile::Values SettingsFile::Load() const
{
    std::string text;
    if (!SettingsText::Read(path_, MaxBytes, text))
        text.clear();
    const IniFile ini(text);
    return {ReadInteger(ini, KeyLeft, DefaultLeft), ReadInteger(ini, KeyTop, DefaultTop),
            ReadInteger(ini, KeyComPort, DefaultComPort)};
}

void SettingsFile::Save(const Values& values) const
{
    const WriteError failed("Unable to write to " + path_);

    // The other content of the file must survive, so an unreadable file is
    // not replaced.
    std::string text;
    if (!SettingsText::Read(path_, MaxBytes, text))
        throw failed;
    IniFile ini(text);
    ini.WriteString(Section, KeyLeft, std::to_string(values.left));
    ini.WriteString(Section, KeyTop, std::to_string(values.top));
    ini.WriteString(Section, KeyComPort, std::to_string(values.comPort));
    const std::string out = ini.Text();

    // Written beside the file and renamed over it; only where the folder
    // takes no new file (the file itself being writable) is it written in
    // place, as the classic profile functions always did.
    QSaveFile file(ToQString(path_));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw failed;
    // A short write (a full disk, a size limit) can pass for success in the
    // write call, so the size on disk is checked before the rename.
    const auto expected = static_cast<qint64>(out.size());
    if (file.write(out.data(), expected) != expected || !file.flush() || file.size() != expected) {
        file.cancelWriting();
        throw failed;
    }
    if (!file.commit())
        throw failed;
}
