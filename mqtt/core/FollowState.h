#pragma once

#include "FollowSink.h"
#include "FollowerPoint.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What a run of tervalo-mqtt keeps for the next one, so that a restart reads
// only the lines added since: where the follower stood in the log (the log's
// file, length and hashes, the averager's state) and the latest reading and
// window, which a start publishes. Written as a few lines of text with a hash
// of them at the end; anything that does not read back exactly (cut short,
// edited, of another version or another time zone) is no state, and the next
// start reads the whole log, as averlin-report does with its own.
struct FollowState {
    // The program that wrote it, and the local clock's zone (its fingerprint).
    std::string version;
    uint64_t clock = 0;
    FollowerPoint point;
    std::optional<FollowedRecord> latestReading;
    std::optional<WindowAverage> latestWindow;

    std::string Text() const;
    // The state Text wrote for this version and clock, or nothing for any
    // other bytes: a state of another version, or made with another zone's
    // times, is not gone on from.
    static std::optional<FollowState> Parse(std::string_view text, std::string_view version, uint64_t clock);

    // The file's folder: the last of $STATE_DIRECTORY's (the service's own,
    // after the logger's), else $XDG_STATE_HOME/tervalo-mqtt, else
    // ~/.local/state/tervalo-mqtt; nothing when none is set.
    static std::optional<std::filesystem::path> Folder(const char* stateDirectory, const char* xdgStateHome,
                                                       const char* home);
    // The file of the topics' NAME in that folder.
    static std::filesystem::path File(const std::filesystem::path& folder, std::string_view name);
    // Nothing for a missing, unreadable or garbage file, or one Parse refuses.
    static std::optional<FollowState> Load(const std::filesystem::path& file, std::string_view version, uint64_t clock);
    // Replaces the file whole (its folder made if need be); false if it could
    // not, which costs the next start a whole read, nothing more.
    bool Save(const std::filesystem::path& file) const;
    // No state to leave: the old one goes.
    static void Remove(const std::filesystem::path& file);

    bool operator==(const FollowState&) const;
};
