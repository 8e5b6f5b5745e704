#pragma once

#include "FollowSink.h"
#include "LogFollower.h"
#include "ReadingPublisher.h"
#include "WindowAverage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Hands each read of the log to the publisher, keeps where it stands for the
// next start, and says what keeps the log from being read, once each time it
// changes, and a bad line by its number.
//
// - Start: the first read goes on from the kept state when it is this
//   version's and this clock's and the log is the same, grown; the latest
//   reading and window kept with it are handed over first, as if the lines
//   before had been read, so that the start publishes what a whole read
//   would. Any other state, or none, means a whole read.
// - The state is written after the first read, after a read from the log's
//   start (a log cut or replaced), once ReadingsBetweenSaves readings came
//   since it was written last, and by Save at the stop. Where the log cannot
//   go on (a bad line, at once, or a log that cannot be read) it is removed
//   instead: the next start reads the log whole.
class LogForwarder : private FollowSink {
public:
    using Say = std::function<void(const std::string& line)>;

    // Where the state is kept, and the program version and local clock
    // (its fingerprint) it is written by and gone on from.
    struct StateFile {
        std::filesystem::path file;
        std::string version;
        uint64_t clock = 0;
    };

    // A state at most this many readings old (some eleven hours of the
    // logger's), so that a start after a crash reads little more than a
    // start after a clean stop, and the state is not written at every line.
    static constexpr uint64_t ReadingsBetweenSaves = 4096;

    // path: the log, as LogFollower takes it; without a state file nothing
    // is kept and every start reads the log whole.
    LogForwarder(std::string path, ReadingPublisher& publisher, std::optional<StateFile> state, Say say);

    // The first read.
    void Start();
    // Each later one, when the log changed.
    void ReadNew();
    // Writes the state now (or removes it, where the log cannot go on).
    void Save();

private:
    void Restarted() override;
    void Record(const FollowedRecord& record) override;
    void Window(const WindowAverage& window) override;

    LogFollower follower_;
    ReadingPublisher& publisher_;
    std::optional<StateFile> state_;
    Say say_;
    std::optional<FollowedRecord> latestReading_;
    std::optional<WindowAverage> latestWindow_;
    uint64_t readsSinceSave_ = 0;
    std::optional<std::string> error_;
};
