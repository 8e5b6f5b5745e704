#include "Tervalo_Main.h"

#include "MainFormRig.h"
#include "MessageBoxes.h"
#include "VirtualComPort.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// The window's readings that met the log held by another program: written
// when it lets go although no measuring tick comes (after Stop, in the pause,
// with the port closed or gone), and at Exit, or counted in a box.
namespace {

using Kind = MessageBoxes::Kind;

struct ShownBox {
    Kind kind;
    QString caption;
    QString text;
    QString detail;

    friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

const QDateTime ReadingTime(QDate(2005, 3, 14), QTime(12, 30, 5));
const QByteArray Reading = "14.03.2005 12:30:05 21\r\n";
constexpr int Celsius = 21;
const QString InUse = QStringLiteral("The temperature log is in use by another program.");

// Safety limit on ticks while waiting for a reading: one cycle takes six.
constexpr int TickLimit = 20;
// Real time for the window's retry timer to come round, with room for a
// loaded machine.
constexpr int RetryWithinMs = static_cast<int>(3 * ProgrammerSession::LogRetryIntervalMs);

// Another program holding the log's lock (as a report run does while it
// notes the log's length), in a process of its own, until Release.
class OtherProgramsLock {
public:
    explicit OtherProgramsLock(const QString& path)
    {
        process_.start(QStringLiteral("flock"), {QStringLiteral("-x"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                                                 QStringLiteral("echo locked; exec cat >/dev/null")});
        held_ = process_.waitForReadyRead(5000) && process_.readAll().startsWith("locked");
    }
    ~OtherProgramsLock() { Release(); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

    bool Held() const { return held_; }
    // Returns once the other process has ended, so its lock is gone.
    void Release()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }

private:
    QProcess process_;
    bool held_ = false;
};

}  // namespace

class tst_TMainFormLog : public QObject, private MainFormRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitingReadingLandsWithoutTicks_data();
    void waitingReadingLandsWithoutTicks();
    void exitWaitsForTheLog();
    void exitPastTheWaitCountsWhatWasNotWritten_data();
    void exitPastTheWaitCountsWhatWasNotWritten();

private:
    // Shows the window on COM1, starts measuring, and takes count readings
    // while another program holds the log.
    void MeasureWhileHeld(int count);

    std::optional<OtherProgramsLock> lock_;
    QList<ShownBox> boxes_;
};

void tst_TMainFormLog::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Tervalo"));
}

void tst_TMainFormLog::init()
{
    QVERIFY(SetUpRig());
    QVERIFY(SetUpLogOnCom1());

    boxes_.clear();
    MessageBoxes::SetResponder([this](const MessageBoxes::Request& r) {
        boxes_.append({r.kind, r.caption, r.text, r.detail});
        return MessageBoxes::Answer::Ok;
    });
}

void tst_TMainFormLog::cleanup()
{
    lock_.reset();
    clock_->whileSleeping = nullptr;
    TearDownRig();
}

void tst_TMainFormLog::MeasureWhileHeld(int count)
{
    ports_->Chip(1).SetFixedTemperature(Celsius);
    MainFormServices services = Services();
    services.logDir = logDir_->path().toStdString();
    services.now = [] { return ReadingTime; };
    ShowForm(services);
    TMainForm& f = *form_;
    QCOMPARE(f.State.CurrentPort, 1);

    lock_.emplace(LogPath());
    QVERIFY(lock_->Held());
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    for (int reading = 0; reading < count; ++reading) {
        if (f.PauseTimer->isActive()) {
            f.PauseTimer->stop();
            f.PauseTimerTimer();
        }
        for (int i = 0; i < TickLimit && !f.PauseTimer->isActive(); ++i)
            f.Timer1Timer();
        QVERIFY(f.PauseTimer->isActive());
    }
    QCOMPARE(f.Session.LogWaiting(), static_cast<size_t>(count));
    QCOMPARE(LogBytes(), QByteArray());
}

void tst_TMainFormLog::waitingReadingLandsWithoutTicks_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("Stop") << "Stop" << QStringList{};
    QTest::newRow("in the pause") << "nothing" << QStringList{};
    QTest::newRow("Close Port") << "Close Port" << QStringList{};
    QTest::newRow("port gone") << "unplug" << QStringList{QStringLiteral("Port COM1 is not available.")};
}

void tst_TMainFormLog::waitingReadingLandsWithoutTicks()
{
    QFETCH(QString, then);
    QFETCH(QStringList, boxes);

    MeasureWhileHeld(1);
    TMainForm& f = *form_;
    if (then == "Stop") {
        QTest::mouseClick(f.StartB, Qt::LeftButton);
        QVERIFY(!f.StartB->isChecked());
    } else if (then == "Close Port") {
        f.MClosePort->trigger();
    } else if (then == "unplug") {
        ports_->Setup(1).adapterPresent = false;
        adapter_->lost = true;
        f.Timer1Timer();
    }
    if (then != "nothing")
        QCOMPARE(f.State.CurrentPort == 1, then == "Stop");

    lock_->Release();
    QTRY_COMPARE_WITH_TIMEOUT(LogBytes(), Reading, RetryWithinMs);
    QCOMPARE(f.Session.LogWaiting(), size_t{0});
    QStringList texts;
    for (const ShownBox& box : boxes_)
        texts.append(box.text);
    QCOMPARE(texts, boxes);
}

// Exit while a reading waits: the window stays under the hourglass until the
// other program lets go (here 2 s on the window's clock), writes the reading
// and closes, saying nothing.
void tst_TMainFormLog::exitWaitsForTheLog()
{
    MeasureWhileHeld(1);
    TMainForm& f = *form_;
    constexpr uint32_t LetGoAfterMs = 2000;
    const uint32_t start = clock_->Now();
    QList<int> cursors;
    clock_->whileSleeping = [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursors.append(cursor != nullptr ? cursor->shape() : -1);
        if (clock_->Now() - start >= LetGoAfterMs)
            lock_->Release();
    };
    QTest::mouseClick(f.ExitB, Qt::LeftButton);
    clock_->whileSleeping = nullptr;

    QVERIFY(!f.isVisible());
    QCOMPARE(LogBytes(), Reading);
    QVERIFY(boxes_.isEmpty());
    QVERIFY(clock_->Now() - start >= LetGoAfterMs);
    QVERIFY(!cursors.isEmpty());
    QCOMPARE(cursors.count(int(Qt::WaitCursor)), cursors.size());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_TMainFormLog::exitPastTheWaitCountsWhatWasNotWritten_data()
{
    QTest::addColumn<int>("readings");
    QTest::addColumn<QString>("text");

    // A second reading that meets the lock says so at once, as ever.
    QTest::newRow("one") << 1
                         << "1 reading was not written to the temperature log. The temperature log is in use by "
                            "another program.";
    QTest::newRow("two") << 2
                         << "2 readings were not written to the temperature log. The temperature log is in use by "
                            "another program.";
}

// Exit with the log held past the wait: the box says how many readings were
// not written, why, and which log, and the window closes. None of them is
// written later behind the box's back.
void tst_TMainFormLog::exitPastTheWaitCountsWhatWasNotWritten()
{
    QFETCH(int, readings);
    QFETCH(QString, text);

    MeasureWhileHeld(readings);
    TMainForm& f = *form_;
    QList<ShownBox> expected = boxes_;
    const uint32_t start = clock_->Now();
    QTest::mouseClick(f.ExitB, Qt::LeftButton);

    QVERIFY(!f.isVisible());
    QVERIFY(clock_->Now() - start >= ProgrammerSession::LogWaitAtExitMs);
    expected.append({Kind::StandardError, QStringLiteral("Tervalo"), text, LogPath()});
    QCOMPARE(boxes_, expected);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    lock_->Release();
    QTest::qWait(static_cast<int>(ProgrammerSession::LogRetryIntervalMs) + 200);
    QCOMPARE(LogBytes(), QByteArray());
}

QTEST_MAIN(tst_TMainFormLog)
#include "tst_TMainFormLog.moc"
