/*
 * Runs the form end to end, through its button, timer and files. Before each test the current
 * directory becomes an empty temporary one, because the tests name the log and the report without
 * a path. The tests of a run set up the files, fire a trigger on the form and compare the report's
 * bytes or the messages the recording display took.
 */
#include "LogText.h"
#include "RecordingErrorDisplay.h"
#include "Unit1.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>

using logtext::Line;
using logtext::Log;
using logtext::ReportLine;

class tst_TForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksAsDesigned();
    void timerFiresEveryTenMinutes();
    void bothTriggersRunTheRoutine_data();
    void bothTriggersRunTheRoutine();
    void failedRunGoesToTheErrorDisplay();
    void lastAcceptedCarriesFromRunToRun();

private:
    void WriteFile(const QString& name, const std::string& bytes);
    std::string ReadFile(const QString& name);

    QTemporaryDir directory_;
    QString previousDirectory_;
};

namespace {

const QString LogName = QStringLiteral("История.txt");
const QString ReportName = QStringLiteral("t.txt");

enum class Trigger { Button, Timer };

void Fire(TForm1& form, Trigger trigger)
{
    if (trigger == Trigger::Button) {
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    } else {
        // Emits the signal by name, so that no test waits ten minutes; QTimer's timeout is a
        // private signal, which other classes can't emit directly.
        QMetaObject::invokeMethod(form.Timer1, "timeout");
    }
}

}  // namespace

Q_DECLARE_METATYPE(Trigger)

void tst_TForm1::init()
{
    QVERIFY(directory_.isValid());
    previousDirectory_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(directory_.path()));
}

// The old directory comes back first, as some platforms refuse to remove a process's current one.
// The path is made again because directory_ serves all the tests and the next init() enters it.
void tst_TForm1::cleanup()
{
    QDir::setCurrent(previousDirectory_);
    QDir(directory_.path()).removeRecursively();
    QDir().mkpath(directory_.path());
}

void tst_TForm1::WriteFile(const QString& name, const std::string& bytes)
{
    // Opening empties the file, so a second log replaces the first. A failed QVERIFY here leaves
    // only this helper; the calling test goes on.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string tst_TForm1::ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return "(missing)";
    }
    return file.readAll().toStdString();
}

void tst_TForm1::looksAsDesigned()
{
    RecordingErrorDisplay errors;
    TForm1 form(errors, ',');
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form.frameGeometry(), QRect(192, 114, 154, 126));
    QCOMPARE(form.Button1->text(), QStringLiteral("Button1"));
    QCOMPARE(form.Button1->geometry(), QRect(16, 8, 113, 73));
}

void tst_TForm1::timerFiresEveryTenMinutes()
{
    RecordingErrorDisplay errors;
    TForm1 form(errors, ',');
    QCOMPARE(form.Timer1->interval(), 600000);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(!form.Timer1->isSingleShot());
}

void tst_TForm1::bothTriggersRunTheRoutine_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("button") << Trigger::Button;
    QTest::newRow("timer") << Trigger::Timer;
}

void tst_TForm1::bothTriggersRunTheRoutine()
{
    QFETCH(Trigger, trigger);
    WriteFile(LogName, Log({Line("12:29:55", "20"), Line("12:30:05", "21"), Line("12:30:16", "22")}));
    RecordingErrorDisplay errors;
    TForm1 form(errors, ',');
    Fire(form, trigger);
    // 21,5 is the mean of 21 and 22; the 20 from 12:29:55 lies before the reported window and
    // would pull it down to 21,0.
    QCOMPARE(ReadFile(ReportName), ReportLine("12:30:05", "21,5"));
    QVERIFY(errors.shown.isEmpty());

    // Every run rebuilds the report from the whole log.
    WriteFile(LogName, Log({Line("12:29:55", "20"), Line("12:30:05", "20")}));
    Fire(form, trigger);
    QCOMPARE(ReadFile(ReportName), ReportLine("12:30:05", "20,0"));
}

void tst_TForm1::failedRunGoesToTheErrorDisplay()
{
    WriteFile(ReportName, "earlier");
    RecordingErrorDisplay errors;
    TForm1 form(errors, ',');
    // No log was written, so both runs fail to open it.
    Fire(form, Trigger::Timer);
    Fire(form, Trigger::Button);
    // The canonical path is used because the temporary directory may be reached through a symbolic
    // link.
    const QString expected =
        QStringLiteral("Cannot open file \"%1\". %2")
            .arg(QDir::toNativeSeparators(QDir(directory_.path()).canonicalPath() + QLatin1Char('/') + LogName),
                 QString::fromLocal8Bit(std::strerror(ENOENT)));
    QCOMPARE(errors.shown, QStringList({expected, expected}));
    QCOMPARE(ReadFile(ReportName), std::string("earlier"));
}

void tst_TForm1::lastAcceptedCarriesFromRunToRun()
{
    RecordingErrorDisplay errors;
    TForm1 form(errors, ',');
    WriteFile(LogName, Log({Line("12:29:55", "30"), Line("12:30:05", "30")}));
    Fire(form, Trigger::Button);
    // A first sample that jumps counts the 30 left by the run before.
    WriteFile(LogName, Log({Line("12:29:55", "20"), Line("12:30:05", "10"), Line("12:30:15", "10")}));
    Fire(form, Trigger::Timer);
    // The 10 at 12:30:05 counts as 30 and the next 10 as itself: (30 + 10) / 2 = 20,0. Both runs
    // need the same form for this.
    QCOMPARE(ReadFile(ReportName), ReportLine("12:30:05", "20,0"));
}

QTEST_MAIN(tst_TForm1)
#include "tst_TForm1.moc"
