#pragma once

// The exit statuses of every program, the same for each command.
namespace ExitStatus {

inline constexpr int Done = 0;
// The work failed (the port, the chip, the log, the picture, the report), a
// text could not be written, or the user said no.
inline constexpr int Failed = 1;
// The command line was wrong; nothing was touched.
inline constexpr int Usage = 2;

}  // namespace ExitStatus
