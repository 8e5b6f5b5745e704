#pragma once

#include "ComChangeNotifier.h"

#include <QDBusConnection>
#include <QObject>

// The notice is a signal without arguments on the session bus. Every copy
// subscribes to it, so the sender hears its own notice as well.
class DBusComChangeNotifier final : public QObject, public ComChangeNotifier {
    Q_OBJECT

public:
    static constexpr const char* ObjectPath = "/org/tervalo/Ports";
    static constexpr const char* Interface = "org.tervalo.Ports";
    static constexpr const char* SignalName = "COM_Change";
    // Reported by Register when subscribed: any nonzero value would do.
    static constexpr uint32_t ListeningId = 0xC000;

    explicit DBusComChangeNotifier(QDBusConnection connection = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);

    uint32_t Register(std::function<void()> onChange) override;
    void Post() override;

private slots:
    void OnSignal();

private:
    QDBusConnection connection_;
    std::function<void()> onChange_;
    bool listening_ = false;
};
