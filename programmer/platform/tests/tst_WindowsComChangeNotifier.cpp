// Two copies of a program with a window, each with the notifier: this test
// and a second process of the same program (started with "copy"), which
// reports every notice it hears on its standard output. Windows delivers a
// broadcast to each top-level window, Qt's hidden ones included, and back
// to the sender; each copy must hear each notice once.
#include "WindowsComChangeNotifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstdio>

namespace {

constexpr char CopyMode[] = "copy";
constexpr char PostingCopyMode[] = "posting-copy";
// How long to wait for a notice that should come, and for repeats that
// should not.
constexpr int NoticeWaitMs = 5000;
constexpr int RepeatWaitMs = 1000;

// The second copy: a main window and a dialog beside it (each gets the
// broadcast), the notifier, "ready" once listening, "heard" for each notice;
// a posting copy posts once when ready.
int RunCopy(bool posts)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("copy"));
    window.show();
    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("copy's dialog"));
    dialog.show();
    WindowsComChangeNotifier notifier;
    const uint32_t id = notifier.Register([] {
        std::printf("heard\n");
        std::fflush(stdout);
    });
    std::printf(id != 0 ? "ready\n" : "deaf\n");
    std::fflush(stdout);
    if (posts)
        QTimer::singleShot(0, [&] { notifier.Post(); });
    return QApplication::exec();
}

}  // namespace

class tst_WindowsComChangeNotifier : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void otherCopyHearsEachNoticeOnce_data();
    void otherCopyHearsEachNoticeOnce();
    void senderHearsItsOwnNoticeOnce();
    void noticeOfTheOtherCopyIsHeardOnce();

private:
    bool StartCopy(const char* mode);
    // The copy's lines so far; its standard output is in text mode.
    void ReadCopy() { output_ += copy_.readAllStandardOutput().replace('\r', ""); }
    // Lines "heard" from the copy once the expected ones are in (or the wait
    // is over) and a while after, for repeats.
    int CopyHeard(int expected);

    QWidget window_;
    QProcess copy_;
    QByteArray output_;
};

void tst_WindowsComChangeNotifier::init()
{
    window_.setWindowTitle(QStringLiteral("test"));
    window_.show();
}

void tst_WindowsComChangeNotifier::cleanup()
{
    copy_.kill();
    copy_.waitForFinished();
    output_.clear();
}

bool tst_WindowsComChangeNotifier::StartCopy(const char* mode)
{
    copy_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    if (!copy_.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!output_.contains("ready\n") && waited.elapsed() < NoticeWaitMs) {
        copy_.waitForReadyRead(100);
        ReadCopy();
    }
    output_.replace("ready\n", "");
    return waited.elapsed() < NoticeWaitMs;
}

int tst_WindowsComChangeNotifier::CopyHeard(int expected)
{
    QElapsedTimer waited;
    waited.start();
    // Until the expected notices are in, then a while longer for repeats.
    while (waited.elapsed() < NoticeWaitMs && output_.count("heard\n") < expected) {
        QCoreApplication::processEvents();
        copy_.waitForReadyRead(50);
        ReadCopy();
    }
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < RepeatWaitMs) {
        QCoreApplication::processEvents();
        copy_.waitForReadyRead(50);
        ReadCopy();
    }
    return static_cast<int>(output_.count("heard\n"));
}

void tst_WindowsComChangeNotifier::otherCopyHearsEachNoticeOnce_data()
{
    QTest::addColumn<int>("posts");
    QTest::newRow("one notice") << 1;
    QTest::newRow("three notices are three re-checks") << 3;
}

void tst_WindowsComChangeNotifier::otherCopyHearsEachNoticeOnce()
{
    QFETCH(int, posts);
    WindowsComChangeNotifier notifier;
    QVERIFY(notifier.Register([] {}) != 0);
    QVERIFY(StartCopy(CopyMode));
    for (int i = 0; i < posts; ++i)
        notifier.Post();
    QCOMPARE(CopyHeard(posts), posts);
}

void tst_WindowsComChangeNotifier::senderHearsItsOwnNoticeOnce()
{
    WindowsComChangeNotifier notifier;
    int heard = 0;
    QVERIFY(notifier.Register([&] { ++heard; }) != 0);
    notifier.Post();
    QTRY_COMPARE_WITH_TIMEOUT(heard, 1, NoticeWaitMs);
    QTest::qWait(RepeatWaitMs);
    QCOMPARE(heard, 1);
}

void tst_WindowsComChangeNotifier::noticeOfTheOtherCopyIsHeardOnce()
{
    WindowsComChangeNotifier notifier;
    int heard = 0;
    QVERIFY(notifier.Register([&] { ++heard; }) != 0);
    QVERIFY(StartCopy(PostingCopyMode));
    QTRY_COMPARE_WITH_TIMEOUT(heard, 1, NoticeWaitMs);
    QTest::qWait(RepeatWaitMs);
    QCOMPARE(heard, 1);
    // The copy hears its own notice once as well.
    QCOMPARE(CopyHeard(1), 1);
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], CopyMode) == 0)
        return RunCopy(false);
    if (argc == 2 && qstrcmp(argv[1], PostingCopyMode) == 0)
        return RunCopy(true);
    tst_WindowsComChangeNotifier test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsComChangeNotifier.moc"
