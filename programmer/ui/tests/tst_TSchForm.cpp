#include "Tervalo_Sch.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Ends the dialog when an answer failed to, so a fault fails the row instead of hanging it.
constexpr int WatchdogMs = 5000;
constexpr int NoAnswer = -1;

}  // namespace

class tst_TSchForm : public QObject {
    Q_OBJECT

public:
    enum class Answer { ClickOk, PressEnter, PressEscape };
    Q_ENUM(Answer)

private slots:
    void layout();
    void closes_data();
    void closes();
};

void tst_TSchForm::layout()
{
    TSchForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("RS-232C Adapter Circuit"));
    QCOMPARE(form.size(), QSize(550, 376));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.font().pixelSize(), 11);

    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QCOMPARE(button->geometry(), QRect(459, 344, 75, 25));
    QVERIFY(button->isDefault());
    QCOMPARE(form.focusWidget(), button);

    auto* panel = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), QRect(8, 8, 535, 324));
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    QCOMPARE(panel->frameWidth(), 2);

    auto* image = form.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(image->parentWidget(), panel);
    QCOMPARE(image->geometry(), QRect(2, 2, 531, 320));
    QCOMPARE(image->pixmap().deviceIndependentSize(), QSizeF(531, 320));
}

void tst_TSchForm::closes_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << Answer::ClickOk << int(QDialog::Accepted);
    QTest::newRow("Enter on OK") << Answer::PressEnter << int(QDialog::Accepted);
    QTest::newRow("Escape") << Answer::PressEscape << int(QDialog::Rejected);
}

void tst_TSchForm::closes()
{
    QFETCH(Answer, answer);
    QFETCH(int, result);

    TSchForm form;
    // Shown modally, as the Help menu does; the answer comes from inside its loop.
    QTimer::singleShot(0, &form, [&form, answer] {
        QWidget* focused = form.focusWidget();
        switch (answer) {
        case Answer::ClickOk:
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
            break;
        case Answer::PressEnter:
            QTest::keyClick(focused, Qt::Key_Return);
            break;
        case Answer::PressEscape:
            QTest::keyClick(focused, Qt::Key_Escape);
            break;
        }
    });
    QTimer::singleShot(WatchdogMs, &form, [&form] { form.done(NoAnswer); });
    QCOMPARE(form.exec(), result);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(tst_TSchForm)
#include "tst_TSchForm.moc"
