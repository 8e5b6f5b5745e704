#include "WindowsComChangeNotifier.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <utility>

#include <windows.h>

namespace {

// The event type Qt gives native messages on Windows.
constexpr char GenericMessage[] = "windows_generic_MSG";

}  // namespace

WindowsComChangeNotifier::WindowsComChangeNotifier(QObject* parent)
    : QObject(parent), message_(RegisterWindowMessageA(MessageName))
{
}

WindowsComChangeNotifier::~WindowsComChangeNotifier()
{
    if (listening_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint32_t WindowsComChangeNotifier::Register(std::function<void()> onChange)
{
    onChange_ = std::move(onChange);
    if (!listening_ && message_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        listening_ = true;
    }
    return listening_ ? message_ : 0;
}

void WindowsComChangeNotifier::Post()
{
    if (message_ == 0)
        return;
    ++posted_;
    (void)PostMessageA(HWND_BROADCAST, message_, static_cast<WPARAM>(GetCurrentProcessId()),
                       static_cast<LPARAM>(posted_));
    // This copy's own hearing, from the event loop as the others' is.
    if (listening_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onChange_)
                    onChange_();
            },
            Qt::QueuedConnection);
    }
}

bool WindowsComChangeNotifier::FirstHearing(uintptr_t sender, intptr_t number)
{
    if (sender == GetCurrentProcessId())
        return false;
    // A sender that does not number its notices: each copy is heard.
    if (number == 0)
        return true;
    const auto [last, added] = heard_.try_emplace(sender, number);
    if (!added && last->second == number)
        return false;
    last->second = number;
    return true;
}

bool WindowsComChangeNotifier::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != GenericMessage || message == nullptr)
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (message_ == 0 || msg->message != message_)
        return false;
    // Qt's helper windows are no widgets of ours.
    const QWidget* window = QWidget::find(reinterpret_cast<WId>(msg->hwnd));
    if (window == nullptr || !window->isWindow())
        return true;
    if (FirstHearing(static_cast<uintptr_t>(msg->wParam), static_cast<intptr_t>(msg->lParam)) && onChange_)
        onChange_();
    return true;
}
