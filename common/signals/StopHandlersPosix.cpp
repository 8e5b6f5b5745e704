#include "StopHandlers.h"

#include "StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

// The handler writes the signal's number into a pipe, the one thing a
// handler may do safely; the loop reads it when the notifier wakes.
class PipeStopHandlers final : public StopHandlers {
public:
    PipeStopHandlers(StopSignals& owner, std::vector<int> stopping);
    ~PipeStopHandlers() override;

    bool Ready() const override { return error_ == 0; }
    std::string Reason() const override { return std::strerror(error_); }

private:
    static void Handle(int signal);
    void Drain();

    static inline int writeEnd_ = -1;

    StopSignals& owner_;
    std::vector<int> signals_;
    int pipe_[2] = {-1, -1};
    std::vector<struct sigaction> previous_;
    QSocketNotifier* notifier_ = nullptr;
    int error_ = 0;  // errno of the call that failed
};

PipeStopHandlers::PipeStopHandlers(StopSignals& owner, std::vector<int> stopping)
    : owner_(owner), signals_(std::move(stopping)), previous_(signals_.size())
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = errno;
        return;
    }
    writeEnd_ = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, &owner_);
    QObject::connect(notifier_, &QSocketNotifier::activated, &owner_, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = &PipeStopHandlers::Handle;
    sigemptyset(&action.sa_mask);
    // Bus work under way is finished, not broken off by EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        if (::sigaction(signals_[i], &action, &previous_[i]) != 0 && error_ == 0)
            error_ = errno;
    }
}

PipeStopHandlers::~PipeStopHandlers()
{
    if (pipe_[1] < 0)
        return;
    for (std::size_t i = 0; i < signals_.size(); ++i)
        ::sigaction(signals_[i], &previous_[i], nullptr);
    writeEnd_ = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void PipeStopHandlers::Handle(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop; nothing more to say.
    (void)!::write(writeEnd_, &byte, 1);
    errno = saved;
}

void PipeStopHandlers::Drain()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit owner_.Received(last);
}

}  // namespace

std::unique_ptr<StopHandlers> StopHandlers::Install(StopSignals& owner, std::vector<int> stopping)
{
    return std::make_unique<PipeStopHandlers>(owner, std::move(stopping));
}

std::vector<int> StopHandlers::SystemStops()
{
    return {SIGINT, SIGTERM, SIGHUP};
}
