#include "ReportFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

// Created like any new file of the user's, before the umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// errno of the step that failed, or 0.
int WriteTemporary(const std::string& temporaryName, const std::string& reportName, std::string_view bytes)
{
    const auto create = [&] {
        return ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    };
    int fd = create();
    if (fd < 0 && errno == EEXIST) {
        // Left behind by a crashed run of a process with our number: no one else writes it.
        ::unlink(temporaryName.c_str());
        fd = create();
    }
    FileDescriptor file(fd);
    if (!file.IsOpen()) {
        return errno;
    }
    struct stat old {};
    if (::stat(reportName.c_str(), &old) == 0 && ::fchmod(file.get(), old.st_mode & kPermissionBits) != 0) {
        return errno;
    }
    if (!WriteAll(file.get(), bytes) || ::fdatasync(file.get()) != 0 || file.Close() != 0) {
        return errno;
    }
    return 0;
}

} // namespace

std::optional<SummaryError> ReplaceReportFile(std::string_view fileName, std::string_view bytes)
{
    const std::string reportName(fileName);
    const std::string temporaryName = reportName + "." + std::to_string(::getpid()) + ".tmp";
    int error = WriteTemporary(temporaryName, reportName, bytes);
    if (error == 0 && ::rename(temporaryName.c_str(), reportName.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporaryName.c_str());
        return SummaryError::ReportUnwritable(fileName, error);
    }
    return std::nullopt;
}
