#include "DBusComChangeNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>

#include <utility>

DBusComChangeNotifier::DBusComChangeNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection))
{
}

uint32_t DBusComChangeNotifier::Register(std::function<void()> onChange)
{
    onChange_ = std::move(onChange);
    if (!listening_ && connection_.isConnected()) {
        // Qt D-Bus binds signals by slot signature only. An empty service
        // name matches the signal from every sender on the bus.
        listening_ = connection_.connect(QString(), QString::fromLatin1(ObjectPath), QString::fromLatin1(Interface),
                                         QString::fromLatin1(SignalName), this, SLOT(OnSignal()));
        // The bus takes the match rule without answering; one round trip
        // makes sure it is in force before this copy posts or expects a notice.
        if (listening_)
            (void)connection_.interface()->isServiceRegistered(connection_.baseService());
    }
    return listening_ ? ListeningId : 0;
}

void DBusComChangeNotifier::Post()
{
    if (!connection_.isConnected())
        return;
    connection_.send(QDBusMessage::createSignal(QString::fromLatin1(ObjectPath), QString::fromLatin1(Interface),
                                                QString::fromLatin1(SignalName)));
}

void DBusComChangeNotifier::OnSignal()
{
    if (onChange_)
        onChange_();
}
