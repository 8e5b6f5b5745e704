#pragma once

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class StopHandlers;

// The signals that stop a program turned into a Qt signal on the event loop.
// The system's handler only passes the signal's number on; the loop takes it
// between two events, so a run ends between bus operations or publications,
// never half-way through one. The handlers before come back when it goes.
// One instance at a time. A program that cannot take its stop signals says
// Failure() and exits with ExitStatus::Failed before it starts any work:
// without them a stop would kill it half-way through a write.
//
// On POSIX the handler writes the number into a pipe. On Windows the
// console's control events stand in for the signals, under the numbers a
// program on POSIX sees: Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, closing the
// console, logging off and shutting down SIGTERM; the handler runs on a
// thread of its own and queues the number for the loop.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    // The system's stop signals: SIGINT, SIGTERM and SIGHUP on POSIX, SIGINT,
    // SIGTERM and SIGBREAK on Windows.
    explicit StopSignals(QObject* parent = nullptr);
    explicit StopSignals(std::initializer_list<int> stopping, QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the handlers (on POSIX also the pipe) could not be set up.
    bool Ready() const { return ready_; }
    // Why not, in the words every program prints after its name: "cannot
    // take the stop signals: Too many open files". Empty when ready.
    std::string Failure() const;

signals:
    void Received(int signal);

private:
    StopSignals(std::vector<int> stopping, QObject* parent);

    // The system's side (StopHandlers.h).
    std::unique_ptr<StopHandlers> handlers_;
    bool ready_ = false;
};
