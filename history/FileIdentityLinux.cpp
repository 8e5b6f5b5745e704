/*
 * Asks stat for a path's device, inode and size; stat follows symbolic links, so the identity is
 * the target's.
 */
#include "FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace FileIdentity {

std::optional<Identity> Of(const QString& path)
{
    struct stat status {};
    // A missing file gives no identity, like any other failure.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                    static_cast<uint64_t>(status.st_size)};
}

}  // namespace FileIdentity
