#include "StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

StopSignals::StopSignals(std::initializer_list<int> stopping, QObject* parent)
    : QObject(parent), signals_(stopping), previous_(stopping.size())
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = errno;
        return;
    }
    writeEnd_ = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Drain);

    struct sigaction action {};
    action.sa_handler = &StopSignals::Handle;
    sigemptyset(&action.sa_mask);
    // Bus work under way is finished, not broken off by EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        if (::sigaction(signals_[i], &action, &previous_[i]) != 0 && error_ == 0)
            error_ = errno;
    }
    ready_ = error_ == 0;
}

std::string StopSignals::Failure() const
{
    if (ready_)
        return {};
    return std::string("cannot take the stop signals: ") + std::strerror(error_);
}

StopSignals::~StopSignals()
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

void StopSignals::Handle(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop; nothing more to say.
    (void)!::write(writeEnd_, &byte, 1);
    errno = saved;
}

void StopSignals::Drain()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit Received(last);
}
