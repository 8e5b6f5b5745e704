#include "StopSignals.h"

#include <QMetaObject>

#include <algorithm>

#include <windows.h>

StopSignals::StopSignals(std::initializer_list<int> stopping, QObject* parent) : QObject(parent), signals_(stopping)
{
    instance_ = this;
    ready_ = SetConsoleCtrlHandler(&StopSignals::Handle, TRUE) != 0;
}

StopSignals::~StopSignals()
{
    (void)SetConsoleCtrlHandler(&StopSignals::Handle, FALSE);
    instance_ = nullptr;
}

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
    if (stops == nullptr || std::find(stops->signals_.begin(), stops->signals_.end(), signal) == stops->signals_.end())
        return FALSE;  // the next handler, in the end Windows', ends the process
    QMetaObject::invokeMethod(
        stops, [stops, signal] { emit stops->Received(signal); }, Qt::QueuedConnection);
    return TRUE;
}
