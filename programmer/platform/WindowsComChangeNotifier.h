#pragma once

#include "ComChangeNotifier.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <map>

// The notice is the registered window message "COM_Change", posted to every
// top-level window. Its wParam names the sending process and its lParam
// counts that process's notices. Windows hands one broadcast to each of a
// process's top-level windows, Qt's hidden helper windows included, and
// back to the sender; so a notice counts only on a window of our widgets,
// once per sender and number, and never from this process, which hears its
// own notice directly instead, as every copy does on Linux.
class WindowsComChangeNotifier final : public QObject, public ComChangeNotifier, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static constexpr const char* MessageName = "COM_Change";

    explicit WindowsComChangeNotifier(QObject* parent = nullptr);
    ~WindowsComChangeNotifier() override;

    uint32_t Register(std::function<void()> onChange) override;
    void Post() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // True once for each notice of another process.
    bool FirstHearing(uintptr_t sender, intptr_t number);

    uint32_t message_ = 0;
    std::function<void()> onChange_;
    bool listening_ = false;
    intptr_t posted_ = 0;
    // The last number heard from each sender.
    std::map<uintptr_t, intptr_t> heard_;
};
