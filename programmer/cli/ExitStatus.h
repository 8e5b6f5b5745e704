#pragma once

// tervalo-cli's exit statuses, the same for every command.
namespace ExitStatus {

inline constexpr int Done = 0;
// The port, the chip or the log failed, or the user said no.
inline constexpr int Failed = 1;
// The command line was wrong; nothing was touched.
inline constexpr int Usage = 2;

}  // namespace ExitStatus
