#pragma once

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

// Windows' form of the stop signals (signals/StopSignals.h is the POSIX
// one, with the same interface): the console's control events, turned into
// the C signal numbers a program on POSIX sees. Ctrl+C is SIGINT,
// Ctrl+Break SIGBREAK, closing the console, logging off and shutting down
// SIGTERM. The handler runs on a thread of its own; it only queues the
// number for the event loop, so a run ends between bus operations, never
// half-way through one. One instance at a time.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(std::initializer_list<int> stopping = {SIGINT, SIGTERM, SIGBREAK}, QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the handler could not be set up.
    bool Ready() const { return ready_; }
    // Why not, in the words every program prints after its name: "cannot
    // take the stop signals: ..."; empty when ready.
    std::string Failure() const;

signals:
    void Received(int signal);

private:
    static int __stdcall Handle(unsigned long event);

    static inline StopSignals* instance_ = nullptr;

    std::vector<int> signals_;
    bool ready_ = false;
    unsigned long error_ = 0;  // GetLastError of the call that failed
};
