/*
 * Takes console control events and re-emits them as Received on the event loop. The constructor
 * registers the static Handle, which gets back to the object through instance_ and queues the
 * signal number; the destructor undoes both.
 */
#include "StopSignals.h"

#include <QMetaObject>

#include <algorithm>

#include <windows.h>

StopSignals::StopSignals(std::initializer_list<int> stopping, QObject* parent) : QObject(parent), signals_(stopping)
{
    // The pointer comes first, since Handle may run on its own thread as soon as it is registered.
    instance_ = this;
    ready_ = SetConsoleCtrlHandler(&StopSignals::Handle, TRUE) != 0;
    if (!ready_) {
        error_ = GetLastError();
    }
}

std::string StopSignals::Failure() const
{
    if (ready_)
        return {};
    char text[256] = {};
    // Returns the number of characters written, 0 on failure; the message then ends after the
    // colon and space.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error_, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    // The system's text ends its sentence with a period and a line end.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return "cannot take the stop signals: " + reason;
}

StopSignals::~StopSignals()
{
    (void)SetConsoleCtrlHandler(&StopSignals::Handle, FALSE);
    instance_ = nullptr;
}

// int, __stdcall and unsigned long are what BOOL, WINAPI and DWORD stand for, so the header can
// declare this without windows.h.
int __stdcall StopSignals::Handle(unsigned long event)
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
    StopSignals* stops = instance_;
    // A signal left out of stopping is not swallowed: with {SIGINT} alone, closing the console
    // gives SIGTERM, which is not found.
    if (stops == nullptr || std::find(stops->signals_.begin(), stops->signals_.end(), signal) == stops->signals_.end())
        return FALSE;  // the next handler, in the end Windows', ends the process
    // Queued, so the emission happens in the thread stops lives in and not in this one.
    QMetaObject::invokeMethod(
        stops, [stops, signal] { emit stops->Received(signal); }, Qt::QueuedConnection);
    return TRUE;
}
