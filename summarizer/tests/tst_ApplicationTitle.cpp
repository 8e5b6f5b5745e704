/*
 * Checks the title that ApplicationTitle derives from a program's file name: Qt Test runs the test
 * slot once for each row its _data slot adds.
 */
#include "ApplicationTitle.h"

#include <QtTest>

class tst_ApplicationTitle : public QObject {
    Q_OBJECT

private slots:
    void titleFromTheProgramFile_data();
    void titleFromTheProgramFile();
};

void tst_ApplicationTitle::titleFromTheProgramFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("as built") << QStringLiteral("Averlin") << QStringLiteral("Averlin");
    // Only a name in capitals is put into lower case after its first letter; "averlin" below stays
    // as it is.
    QTest::newRow("upper case with extension") << QStringLiteral("AVERLIN.EXE") << QStringLiteral("Averlin");
    QTest::newRow("first letter kept") << QStringLiteral("averlin") << QStringLiteral("averlin");
    // Cutting at the last full stop instead would leave "Tervalo.Old".
    QTest::newRow("up to the first full stop") << QStringLiteral("Tervalo.Old.bin") << QStringLiteral("Tervalo");
    QTest::newRow("headless") << QStringLiteral("averlin-report") << QStringLiteral("averlin-report");
    // The change of case has to reach beyond ASCII letters.
    QTest::newRow("Cyrillic") << QStringLiteral("ИСТОРИЯ.exe") << QStringLiteral("История");
    QTest::newRow("empty") << QString() << QString();
}

void tst_ApplicationTitle::titleFromTheProgramFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(fileName), title);
}

QTEST_GUILESS_MAIN(tst_ApplicationTitle)
#include "tst_ApplicationTitle.moc"
