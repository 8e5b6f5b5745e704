#include "StopHandlers.h"

#include "StopSignals.h"

#include <QMetaObject>

#include <algorithm>
#include <csignal>
#include <utility>

#include <windows.h>

namespace {

// The console's control events, each turned into the C signal number a
// program on POSIX sees. The handler runs on a thread of its own and only
// queues the number for the loop.
class ConsoleStopHandlers final : public StopHandlers {
public:
    ConsoleStopHandlers(StopSignals& owner, std::vector<int> stopping);
    ~ConsoleStopHandlers() override;

    bool Ready() const override { return ready_; }
    std::string Reason() const override;

private:
    static BOOL WINAPI Handle(DWORD event);

    static inline ConsoleStopHandlers* instance_ = nullptr;

    StopSignals& owner_;
    std::vector<int> signals_;
    bool ready_ = false;
    DWORD error_ = 0;  // GetLastError of the call that failed
};

ConsoleStopHandlers::ConsoleStopHandlers(StopSignals& owner, std::vector<int> stopping)
    : owner_(owner), signals_(std::move(stopping))
{
    instance_ = this;
    ready_ = SetConsoleCtrlHandler(&ConsoleStopHandlers::Handle, TRUE) != 0;
    if (!ready_)
        error_ = GetLastError();
}

ConsoleStopHandlers::~ConsoleStopHandlers()
{
    (void)SetConsoleCtrlHandler(&ConsoleStopHandlers::Handle, FALSE);
    instance_ = nullptr;
}

std::string ConsoleStopHandlers::Reason() const
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error_, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    // The system's text ends its sentence with a period and a line end.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

BOOL WINAPI ConsoleStopHandlers::Handle(DWORD event)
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
    ConsoleStopHandlers* handlers = instance_;
    if (handlers == nullptr
        || std::find(handlers->signals_.begin(), handlers->signals_.end(), signal) == handlers->signals_.end())
        return FALSE;  // the next handler, in the end Windows', ends the process
    StopSignals* stops = &handlers->owner_;
    QMetaObject::invokeMethod(
        stops, [stops, signal] { emit stops->Received(signal); }, Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

std::unique_ptr<StopHandlers> StopHandlers::Install(StopSignals& owner, std::vector<int> stopping)
{
    return std::make_unique<ConsoleStopHandlers>(owner, std::move(stopping));
}

std::vector<int> StopHandlers::SystemStops()
{
    return {SIGINT, SIGTERM, SIGBREAK};
}
