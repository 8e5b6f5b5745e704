#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Two copies of the program on one session bus (ctest runs this under
// dbus-run-session) over the virtual serial library: a port that one copy
// takes must turn grey in the other, and free again when the first exits.
namespace {

constexpr int ReplyTimeoutMs = 10000;
constexpr int ChangeTimeoutMs = 10000;

// One running copy: the probe build of the program, copied into a folder of
// its own so that it has its own settings file.
class Copy {
public:
    Copy(const QString& folder, int savedPort, const QProcessEnvironment& env)
    {
        QDir().mkpath(folder);
        const QString program = folder + QStringLiteral("/Tervalo");
        QFile::copy(QStringLiteral(TERVALO_PROBE), program);
        QFile ini(folder + QStringLiteral("/Tervalo.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[General]\nCOM port=" + QByteArray::number(savedPort) + "\n");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {});
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    bool Started() { return process_.waitForStarted(); }

    // Sends one command and returns its reply line; box reports on the way
    // are collected.
    QByteArray Ask(const QByteArray& command)
    {
        process_.write(command + "\n");
        while (true) {
            while (!process_.canReadLine()) {
                if (!process_.waitForReadyRead(ReplyTimeoutMs))
                    return "<no reply>";
            }
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("box "))
                boxes.append(line);
            else
                return line;
        }
    }

    bool Exited() { return process_.waitForFinished(ChangeTimeoutMs) && process_.exitCode() == 0; }

    QList<QByteArray> boxes;

private:
    QProcess process_;
};

}  // namespace

class tst_TwoCopies : public QObject {
    Q_OBJECT

private slots:
    void portTakenByOneIsGreyInTheOther();
};

void tst_TwoCopies::portTakenByOneIsGreyInTheOther()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus; run under dbus-run-session");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(TERVALO_VIRTUAL_LIB_DIR));
    env.insert(QStringLiteral("COMAPI32_VIRTUAL_DIR"), root.filePath(QStringLiteral("ports")));
    QDir().mkpath(root.filePath(QStringLiteral("ports")));

    // The second copy starts with no port, then the first takes COM1.
    Copy second(root.filePath(QStringLiteral("second")), 0, env);
    QVERIFY(second.Started());
    QCOMPARE(second.Ask("ports").left(7), QByteArray("ports 1"));
    QCOMPARE(second.Ask("caption"), QByteArray("caption Tervalo"));

    auto first = std::make_unique<Copy>(root.filePath(QStringLiteral("first")), 1, env);
    QVERIFY(first->Started());
    QCOMPARE(first->Ask("caption"), QByteArray("caption Tervalo on COM1"));
    QVERIFY(first->boxes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(second.Ask("ports").startsWith("ports 0"), ChangeTimeoutMs);

    // The second takes COM2: the first sees it go, and keeps its own COM1.
    QCOMPARE(second.Ask("open 2"), QByteArray("ok"));
    QCOMPARE(second.Ask("caption"), QByteArray("caption Tervalo on COM2"));
    QTRY_VERIFY_WITH_TIMEOUT(first->Ask("ports").startsWith("ports 10"), ChangeTimeoutMs);
    QVERIFY(first->Ask("ports").endsWith("current 1"));

    // The first moves to COM3: the second sees COM1 free and COM3 taken; its
    // own COM2 entry stays as it was.
    QCOMPARE(first->Ask("open 3"), QByteArray("ok"));
    QCOMPARE(first->Ask("caption"), QByteArray("caption Tervalo on COM3"));
    // The virtual COM3 has an adapter without a chip.
    QCOMPARE(first->boxes, QList<QByteArray>{"box Error: Device is not found on COM3."});
    QTRY_VERIFY_WITH_TIMEOUT(second.Ask("ports").startsWith("ports 110"), ChangeTimeoutMs);

    // The first exits: COM3 is free again for the second.
    QCOMPARE(first->Ask("close"), QByteArray("closing"));
    QVERIFY(first->Exited());
    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(second.Ask("ports").startsWith("ports 111"), ChangeTimeoutMs);
    QVERIFY(second.Ask("ports").endsWith("current 2"));
    QVERIFY(second.boxes.isEmpty());

    QCOMPARE(second.Ask("close"), QByteArray("closing"));
    QVERIFY(second.Exited());
}

QTEST_GUILESS_MAIN(tst_TwoCopies)
#include "tst_TwoCopies.moc"
