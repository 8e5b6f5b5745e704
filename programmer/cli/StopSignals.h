#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP turned into a Qt signal on the event loop. The
// handler only writes the signal's number into a pipe; the loop reads it
// between two timer events, so a run ends between bus operations and never
// half-way through a line. One instance at a time.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool Ready() const { return ready_; }

signals:
    void Received(int signal);

private:
    static void Handle(int signal);
    void Drain();

    static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
    static inline int writeEnd_ = -1;

    std::array<int, 2> pipe_ = {-1, -1};
    std::array<struct sigaction, Signals.size()> previous_{};
    QSocketNotifier* notifier_ = nullptr;
    bool ready_ = false;
};
