/*
 * Opens real message boxes through StandardErrorDisplay and examines them while they are on
 * screen. Show returns only when its box is closed, so a test first queues an answer with
 * WhenBoxShows. The answer runs inside the box's event loop, notes what is to be seen and closes
 * the box; without it the test would wait for ever. The checks follow after Show has returned.
 */
#include "StandardErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

class tst_StandardErrorDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheErrorBox_data();
    void showsTheErrorBox();
    void laterErrorOpensOverTheFirst();
};

namespace {

// A copy of what the box showed, for checks after it has closed. The default icon, texts and flag
// differ from the expected ones, so a box that was never looked at fails.
struct SeenBox {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QStringList buttons;
    bool okIsDefaultAndEscape = false;
    QPoint centre;
};

// Answers the next modal box from inside its own loop.
void WhenBoxShows(const std::function<void(QMessageBox*)>& answer)
{
    // A zero timer fires when an event loop next runs, which is the box's own if Show follows
    // directly. The lambda holds a copy of the answer, as the caller's object may be gone by then.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        answer(box);
    });
}

SeenBox Look(QMessageBox* box)
{
    SeenBox seen;
    seen.caption = box->windowTitle();
    seen.icon = box->icon();
    seen.text = box->text();
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons << button->text();
    }
    // The size is tested first, so front() is not called on an empty list.
    seen.okIsDefaultAndEscape = box->buttons().size() == 1 && box->defaultButton() == box->buttons().front()
                                && box->escapeButton() == box->buttons().front();
    seen.centre = box->frameGeometry().center();
    return seen;
}

}  // namespace

void tst_StandardErrorDisplay::initTestCase()
{
    // The boxes are expected to carry the application name as their caption.
    QApplication::setApplicationName(QStringLiteral("Averlin"));
}

void tst_StandardErrorDisplay::showsTheErrorBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("system reason")
        << QStringLiteral("Cannot open file \"/home/user/История.txt\". No such file or directory")
        << QStringLiteral("Cannot open file \"/home/user/История.txt\". No such file or directory.");
    QTest::newRow("conversion") << QStringLiteral("'2x' is not a valid integer value")
                                << QStringLiteral("'2x' is not a valid integer value.");
    QTest::newRow("already ended") << QStringLiteral("Stopped.") << QStringLiteral("Stopped.");
    // A text that ends in neither a letter nor a full stop is shown without an added full stop.
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b> -") << QStringLiteral("<b>x</b> -");
}

void tst_StandardErrorDisplay::showsTheErrorBox()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QWidget owner;
    // Kept in a corner, so that a box centred on its owner would fail the check for the screen's
    // centre.
    owner.setGeometry(10, 10, 100, 100);
    owner.show();
    SeenBox seen;
    WhenBoxShows([&seen](QMessageBox* box) {
        seen = Look(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    StandardErrorDisplay().Show(&owner, text);

    QCOMPARE(seen.caption, QStringLiteral("Averlin"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(seen.okIsDefaultAndEscape);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows one pixel of rounding on each axis.
    QVERIFY2((seen.centre - screenCentre).manhattanLength() <= 2, "centred on the screen");
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// The timer of a window ticks on behind a box; a failure then opens its own
// box over the first.
void tst_StandardErrorDisplay::laterErrorOpensOverTheFirst()
{
    QWidget owner;
    owner.show();
    StandardErrorDisplay display;
    QString second;
    QMessageBox* first = nullptr;
    bool firstStillOpen = false;
    WhenBoxShows([&](QMessageBox* box) {
        first = box;
        // Queued before the second Show, so it runs in the second box's loop, nested in the
        // first's. The boxes then close from the inside out: the second click lets the inner Show
        // return, and only then is the first box clicked.
        WhenBoxShows([&](QMessageBox* over) {
            second = over->text();
            // A different box must have opened while the first is still visible; new text in the
            // same box would not do.
            firstStillOpen = over != first && first->isVisible();
            over->button(QMessageBox::Ok)->click();
        });
        display.Show(&owner, QStringLiteral("second"));
        box->button(QMessageBox::Ok)->click();
    });
    display.Show(&owner, QStringLiteral("first"));
    QCOMPARE(second, QStringLiteral("second."));
    QVERIFY(firstStillOpen);
}

QTEST_MAIN(tst_StandardErrorDisplay)
#include "tst_StandardErrorDisplay.moc"
