/*
 * Brings console control events to the Qt event loop as StopSignals::Received. The constructor
 * makes a Handlers object, which registers a static callback with Windows; the callback finds that
 * object through instance_, maps the event to a signal number and queues the emission. Destruction
 * unregisters the callback and clears the pointer.
 */
#include "StopSignals.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <utility>

#include <windows.h>

// The console's control events, each turned into the C signal number a
// program on POSIX sees.
class StopSignals::Handlers {
public:
    Handlers(StopSignals& owner, std::vector<int> stopping);
    ~Handlers();
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    bool Ready() const { return ready_; }
    DWORD Error() const { return error_; }

private:
    static BOOL WINAPI Handle(DWORD event);

    // SetConsoleCtrlHandler takes no context argument, so the static callback can reach its object
    // only through a static pointer. A second object would overwrite it, hence one at a time.
    static inline Handlers* instance_ = nullptr;

    StopSignals& owner_;
    std::vector<int> signals_;
    bool ready_ = false;
    DWORD error_ = 0;  // GetLastError of the call that failed
};

StopSignals::Handlers::Handlers(StopSignals& owner, std::vector<int> stopping)
    : owner_(owner), signals_(std::move(stopping))
{
    // Set before registering, as an event may arrive as soon as the callback is in place; with a
    // null pointer it would be left to the next handler.
    instance_ = this;
    ready_ = SetConsoleCtrlHandler(&Handlers::Handle, TRUE) != 0;
    // Read at once, before another system call can replace the thread's last error.
    if (!ready_)
        error_ = GetLastError();
}

StopSignals::Handlers::~Handlers()
{
    (void)SetConsoleCtrlHandler(&Handlers::Handle, FALSE);
    instance_ = nullptr;
}

BOOL WINAPI StopSignals::Handlers::Handle(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    Handlers* handlers = instance_;
    // Only signals asked for are taken: with stopping = {SIGINT}, Ctrl+Break becomes SIGBREAK, is
    // not found and goes on to the next handler.
    if (handlers == nullptr
        || std::find(handlers->signals_.begin(), handlers->signals_.end(), signal) == handlers->signals_.end())
        return FALSE;  // the next handler, in the end Windows', ends the process
    // The queued call captures the QObject, not the Handlers. As stops is also the context object,
    // Qt drops the call if it is destroyed before the loop gets to it.
    StopSignals* stops = &handlers->owner_;
    QMetaObject::invokeMethod(
        stops, [stops, signal] { emit stops->Received(signal); }, Qt::QueuedConnection);
    return TRUE;
}

StopSignals::StopSignals(std::vector<int> stopping, QObject* parent)
    : QObject(parent), handlers_(std::make_unique<Handlers>(*this, std::move(stopping)))
{
    ready_ = handlers_->Ready();
}

StopSignals::~StopSignals() = default;

std::vector<int> StopSignals::SystemStops()
{
    return {SIGINT, SIGTERM, SIGBREAK};
}

std::string StopSignals::Reason() const
{
    char text[256] = {};
    // length is 0 when the system has no text for the error, and the reason is then empty.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        handlers_->Error(), 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    // The system's text ends its sentence with a period and a line end.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}
