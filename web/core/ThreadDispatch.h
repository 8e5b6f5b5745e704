#pragma once

#include "WebAnswer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class WebLogs;

// Runs work from the server's workers on the thread of context (where the
// logs are followed), and waits for the answer a bounded time: a worker
// never waits on a loop that has stopped.
class ThreadDispatch {
public:
    // A year of log is cut to a page's width in milliseconds; this is for
    // a loop held up by a log read again whole.
    static constexpr std::chrono::seconds LongestWait{10};

    ThreadDispatch(QObject& context, const WebLogs& logs) : context_(context), logs_(logs) {}

    std::optional<WebAnswer> operator()(std::function<WebAnswer(const WebLogs&)> work) const;

private:
    QObject& context_;
    const WebLogs& logs_;
};
