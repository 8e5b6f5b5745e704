#pragma once

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

class QSocketNotifier;

// The signals that stop a program (SIGINT, SIGTERM and SIGHUP unless told
// others) turned into a Qt signal on the event loop. The handler only writes
// the signal's number into a pipe; the loop reads it between two events, so
// a run ends between bus operations or publications, never half-way through
// one. The handlers before come back when it goes. One instance at a time.
// A program that cannot take its stop signals says Failure() and exits with
// ExitStatus::Failed before it starts any work: without them a stop would
// kill it half-way through a write.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(std::initializer_list<int> stopping = {SIGINT, SIGTERM, SIGHUP}, QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool Ready() const { return ready_; }
    // Why not, in the words every program prints after its name: "cannot
    // take the stop signals: Too many open files". Empty when ready.
    std::string Failure() const;

signals:
    void Received(int signal);

private:
    static void Handle(int signal);
    void Drain();

    static inline int writeEnd_ = -1;

    std::vector<int> signals_;
    int pipe_[2] = {-1, -1};
    std::vector<struct sigaction> previous_;
    QSocketNotifier* notifier_ = nullptr;
    bool ready_ = false;
    int error_ = 0;  // errno of the call that failed
};
