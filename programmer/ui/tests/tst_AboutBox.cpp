#include "AboutBox.h"

#include "ProgramVersion.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Ends the box when a key failed to, so a fault fails the row instead of hanging it.
constexpr int WatchdogMs = 5000;
constexpr int NoAnswer = -1;

}  // namespace

class tst_AboutBox : public QObject {
    Q_OBJECT

private slots:
    void texts();
    void closes_data();
    void closes();
};

void tst_AboutBox::texts()
{
    AboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About Tervalo"));
    QStringList lines;
    for (const QLabel* label : box.findChildren<QLabel*>())
        lines << label->text();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("Tervalo ")));
    // The project's version, as --version prints it.
    QCOMPARE(lines[1], QStringLiteral("Version ") + QString::fromLatin1(ProgramVersion));
    QVERIFY(lines[2].startsWith(QStringLiteral("Contact: ")));
    QVERIFY(!lines.join(QString()).contains(QLatin1Char('\n')));

    auto* ok = box.findChild<QPushButton*>(QStringLiteral("OkButton"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(box.focusWidget(), ok);
    box.show();  // the layout fixes the size when it first lays the box out
    QCOMPARE(box.minimumSize(), box.maximumSize());
}

void tst_AboutBox::closes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Space on OK") << int(Qt::Key_Space) << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void tst_AboutBox::closes()
{
    QFETCH(int, key);
    QFETCH(int, result);

    AboutBox box;
    QTimer::singleShot(0, &box, [&box, key] { QTest::keyClick(box.focusWidget(), Qt::Key(key)); });
    QTimer::singleShot(WatchdogMs, &box, [&box] { box.done(NoAnswer); });
    QCOMPARE(box.exec(), result);
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(tst_AboutBox)
#include "tst_AboutBox.moc"
