#include "ThreadDispatch.h"

#include "WebLogs.h"

#include <QMetaObject>

#include <exception>
#include <future>
#include <memory>

std::optional<WebAnswer> ThreadDispatch::operator()(std::function<WebAnswer(const WebLogs&)> work) const
{
    auto promise = std::make_shared<std::promise<WebAnswer>>();
    std::future<WebAnswer> answer = promise->get_future();
    const WebLogs* logs = &logs_;
    QMetaObject::invokeMethod(
        &context_,
        [promise, work = std::move(work), logs] {
            // No exception crosses the event loop: it becomes the request's answer.
            try {
                promise->set_value(work(*logs));
            } catch (const std::exception& exception) {
                promise->set_value(WebAnswer::Refusal(WebAnswer::Unavailable, exception.what()));
            }
        },
        Qt::QueuedConnection);
    if (answer.wait_for(LongestWait) != std::future_status::ready) {
        return std::nullopt;
    }
    return answer.get();
}
