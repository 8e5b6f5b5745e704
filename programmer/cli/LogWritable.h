#pragma once

#include <QString>

#include <optional>

// Whether the log can be appended to, found out before the first reading by
// opening it as an append would (creating it when asked); one file per
// system (LogWritableLinux.cpp, LogWritableWindows.cpp).
namespace LogWritable {

// The error text, if it cannot; present says whether the log is there now.
// A missing log that is not to be created is no error.
std::optional<QString> Check(const QString& path, bool create, bool& present);

}  // namespace LogWritable
