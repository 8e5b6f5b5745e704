#include "StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

// The handler writes the signal's number into a pipe, the one thing a
// handler may do safely; the loop reads it when the notifier wakes.
class StopSignals::Handlers {
public:
    Handlers(StopSignals& owner, std::vector<int> stopping);
    ~Handlers();
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    bool Ready() const { return error_ == 0; }
    int Error() const { return error_; }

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

StopSignals::Handlers::Handlers(StopSignals& owner, std::vector<int> stopping)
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
    action.sa_handler = &Handlers::Handle;
    sigemptyset(&action.sa_mask);
    // Bus work under way is finished, not broken off by EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        if (::sigaction(signals_[i], &action, &previous_[i]) != 0 && error_ == 0)
            error_ = errno;
    }
}

StopSignals::Handlers::~Handlers()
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

void StopSignals::Handlers::Handle(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop; nothing more to say.
    (void)!::write(writeEnd_, &byte, 1);
    errno = saved;
}

void StopSignals::Handlers::Drain()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit owner_.Received(last);
}

StopSignals::StopSignals(std::vector<int> stopping, QObject* parent)
    : QObject(parent), handlers_(std::make_unique<Handlers>(*this, std::move(stopping)))
{
    ready_ = handlers_->Ready();
}

StopSignals::~StopSignals() = default;

std::vector<int> StopSignals::SystemStops()
{
    return {SIGINT, SIGTERM, SIGHUP};
}

std::string StopSignals::Reason() const
{
    return std::strerror(handlers_->Error());
}
