#include "WindowIcon.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where the build puts the renders: one folder per icon, one file per size.
constexpr char ResourceFolder[] = ":/icons/";

}  // namespace

QIcon WindowIcon::BuiltIn(const QString& name)
{
    QIcon icon;
    const QDir folder(QString::fromLatin1(ResourceFolder) + name);
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

QIcon WindowIcon::Named(const QString& name)
{
    return QIcon::fromTheme(name, BuiltIn(name));
}
