#include "DBusComChangeNotifier.h"

#include <QDBusConnection>
#include <QtTest>

// Needs a session bus of its own: ctest runs it under dbus-run-session.
class tst_DBusComChangeNotifier : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void everyCopyHearsEveryNotice_data();
    void everyCopyHearsEveryNotice();
    void withoutBusNothingIsHeard();

private:
    static QDBusConnection Copy(const QString& name)
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
};

void tst_DBusComChangeNotifier::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

void tst_DBusComChangeNotifier::everyCopyHearsEveryNotice_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<int>("posts");
    QTest::newRow("first copy posts once") << 0 << 1;
    QTest::newRow("second copy posts once") << 1 << 1;
    QTest::newRow("three notices are three re-checks") << 0 << 3;
}

void tst_DBusComChangeNotifier::everyCopyHearsEveryNotice()
{
    QFETCH(int, sender);
    QFETCH(int, posts);
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus");

    DBusComChangeNotifier first(Copy(QStringLiteral("first")));
    DBusComChangeNotifier second(Copy(QStringLiteral("second")));
    int heard[2] = {0, 0};
    QCOMPARE(first.Register([&] { ++heard[0]; }), DBusComChangeNotifier::ListeningId);
    QCOMPARE(second.Register([&] { ++heard[1]; }), DBusComChangeNotifier::ListeningId);

    DBusComChangeNotifier& poster = sender == 0 ? first : second;
    for (int i = 0; i < posts; ++i)
        poster.Post();

    // The bus delivers asynchronously, like a posted window message.
    QTRY_COMPARE(heard[0], posts);
    QTRY_COMPARE(heard[1], posts);
}

void tst_DBusComChangeNotifier::withoutBusNothingIsHeard()
{
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tervalo-bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());

    DBusComChangeNotifier notifier(none);
    bool heard = false;
    QCOMPARE(notifier.Register([&] { heard = true; }), 0u);
    notifier.Post();
    QCoreApplication::processEvents();
    QVERIFY(!heard);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(tst_DBusComChangeNotifier)
#include "tst_DBusComChangeNotifier.moc"
