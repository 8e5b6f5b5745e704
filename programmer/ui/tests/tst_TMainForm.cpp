#include "Tervalo_Main.h"

#include "MainFormRig.h"
#include "MessageBoxes.h"
#include "RecordingNotifier.h"
#include "VirtualComPort.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using Box = QPair<QString, QString>;  // caption, text

}  // namespace

class tst_TMainForm : public QObject, private MainFormRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowIsFixedAndLaidOut();
    void controlsAndTexts_data();
    void controlsAndTexts();
    void captionsFitTheirControls();
    void menuEntriesInOrder();
    void tabOrderAndFocus();

    void startUp_data();
    void startUp();
    void startWithoutFileUsesDefaultPosition();
    void savedPositionOffEveryScreenIsBroughtBack();
    void noPortStateAfterClosePort();
    void thresholdsShown_data();
    void thresholdsShown();
    void failedSwitchKeepsPreviousValues();
    void failedRecallAfterGoodOneLeavesEditsEnabledAndEmpty();
    void choosingTheOpenPortOpensItAgain();
    void switchingPortsClosesTheOldOneFirst();
    void noticeRechecksOnlyPortsNotHeld();
    void closeSavesSettingsAndReleasesPort();
    void closeThatCannotSaveKeepsWindowAndPort();
    void secondCloseAfterAFailedSaveLeaves();
    void savedFileKeepsOtherContent();
    void copyThatNeverHeldAPortKeepsTheSavedOne_data();
    void copyThatNeverHeldAPortKeepsTheSavedOne();
    void settingsFolder_data();
    void settingsFolder();

private:
    // Writes Tervalo.INI (unless text is null) and shows the window.
    void Start(const std::optional<QByteArray>& ini);
    QString IniPath() const { return exeDir_->filePath(QStringLiteral("Tervalo.INI")); }
    QByteArray IniBytes() const;
    void VerifyNoPortState();
    void VerifyDeviceControlsDisabled();

    QList<Box> boxes_;
    std::string userConfigDir_;
};

void tst_TMainForm::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Tervalo"));
}

void tst_TMainForm::init()
{
    QVERIFY(SetUpRig());
    userConfigDir_.clear();
    boxes_.clear();
    MessageBoxes::SetResponder([this](const MessageBoxes::Request& r) {
        boxes_.append({r.caption, r.text});
        return r.kind == MessageBoxes::Kind::Confirm ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::Ok;
    });
}

void tst_TMainForm::cleanup()
{
    TearDownRig();
}

void tst_TMainForm::Start(const std::optional<QByteArray>& ini)
{
    if (ini) {
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*ini);
    }
    MainFormServices services = Services();
    services.userConfigDir = userConfigDir_;
    ShowForm(services);
}

QByteArray tst_TMainForm::IniBytes() const
{
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void tst_TMainForm::VerifyDeviceControlsDisabled()
{
    TMainForm& f = *form_;
    for (QWidget* w : {static_cast<QWidget*>(f.StartB), static_cast<QWidget*>(f.WireB), static_cast<QWidget*>(f.ThB),
                       static_cast<QWidget*>(f.ETh), static_cast<QWidget*>(f.ETl), static_cast<QWidget*>(f.EUsr1),
                       static_cast<QWidget*>(f.EUsr2)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName() + QStringLiteral(" enabled")));
    for (QAction* a : {f.MClosePort, f.MRecall, f.MStart, f.M1Wire, f.MThermo})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text() + QStringLiteral(" enabled")));
    QVERIFY(!f.StartB->isChecked());
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(f.windowTitle(), QStringLiteral("Tervalo"));
}

void tst_TMainForm::VerifyNoPortState()
{
    TMainForm& f = *form_;
    VerifyDeviceControlsDisabled();
    QCOMPARE(f.TEd0->text(), QString());
    QCOMPARE(f.TEd1->text(), QStringLiteral("-"));
    QCOMPARE(f.TEd2->text(), QStringLiteral("-"));
    for (QLineEdit* e : {f.ETh, f.ETl, f.EUsr1, f.EUsr2})
        QCOMPARE(e->text(), QString());
    for (QAction* entry : {f.MCOM1, f.MCOM2, f.MCOM3, f.MCOM4})
        QVERIFY(!entry->isChecked());
    QCOMPARE(f.State.CurrentPort, 0);
    QCOMPARE(ports_->OpenPort(), 0);
}

void tst_TMainForm::windowIsFixedAndLaidOut()
{
    Start(QByteArray("[General]\nCOM port=0\n"));
    TMainForm& f = *form_;
    QCOMPARE(f.centralWidget()->size(), QSize(233, 137));
    QCOMPARE(f.centralWidget()->y(), f.menuBar()->height());
    QCOMPARE(f.minimumSize(), f.maximumSize());
    QCOMPARE(f.size(), QSize(233, 137 + f.menuBar()->height()));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(f.Timer1->interval(), 300);
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(notifier_->Listening());
    QCOMPARE(f.Settings.ExeDir(), exeDirPath_);
}

void tst_TMainForm::controlsAndTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    const auto row = [](const char* name, QRect g, const char* text, const char* hint) {
        QTest::newRow(name) << QString::fromLatin1(name) << g << QString::fromUtf8(text) << QString::fromLatin1(hint);
    };
    row("ETh", {32, 8, 41, 21}, "", "Output goes high at this point");
    row("EUsr1", {104, 8, 41, 21}, "", "Hexadecimal value");
    row("ETl", {32, 40, 41, 21}, "", "Output goes low at this point");
    row("EUsr2", {104, 40, 41, 21}, "", "Hexadecimal value");
    row("WireB", {160, 6, 65, 25}, "1-&Wire", "Returns thermometer to 1-Wire mode");
    row("ThB", {160, 38, 65, 25}, "&Thermostat", "Puts thermometer into thermostat mode");
    row("StartB", {160, 72, 64, 25}, "&Start", "Start conversion");
    row("ExitB", {160, 104, 65, 25}, "E&xit", "Exit");
    row("Panel1", {0, 0, 233, 2}, "", "");
    row("Panel3", {32, 74, 113, 55}, "", "");
    row("Panel2", {16, 8, 73, 39}, "", "Actual temperature");
    row("TEd0", {8, 2, 16, 32}, "", "");
    row("TEd1", {26, 2, 16, 32}, "-", "");
    row("TEd2", {44, 2, 16, 32}, "-", "");
    row("Label7", {8, 12, -1, -1}, "TH:", "");
    row("Label10", {79, 12, -1, -1}, "°C", "");
    row("Label8", {8, 44, -1, -1}, "TL:", "");
    row("Label11", {78, 44, -1, -1}, "°C", "");
    row("Label4", {93, 9, -1, -1}, "°C", "");
}

void tst_TMainForm::controlsAndTexts()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);

    Start(QByteArray("[General]\nCOM port=0\n"));
    TMainForm& f = *form_;
    const QHash<QString, QWidget*> controls = {
        {"ETh", f.ETh},       {"EUsr1", f.EUsr1},     {"ETl", f.ETl},       {"EUsr2", f.EUsr2},
        {"WireB", f.WireB},   {"ThB", f.ThB},         {"StartB", f.StartB}, {"ExitB", f.ExitB},
        {"Panel1", f.Panel1}, {"Panel3", f.Panel3},   {"Panel2", f.Panel2}, {"TEd0", f.TEd0},
        {"TEd1", f.TEd1},     {"TEd2", f.TEd2},       {"Label7", f.Label7}, {"Label10", f.Label10},
        {"Label8", f.Label8}, {"Label11", f.Label11}, {"Label4", f.Label4}};
    QWidget* w = controls.value(name);
    QVERIFY(w != nullptr);

    if (geometry.width() < 0) {
        QCOMPARE(w->pos(), geometry.topLeft());
        // An auto-sized label shows its whole text.
        QVERIFY(w->width() >= w->sizeHint().width());
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        QCOMPARE(edit->text(), text);
    else if (auto* button = qobject_cast<QPushButton*>(w))
        QCOMPARE(button->text(), text);
    QCOMPARE(w->toolTip(), hint);
}

// The desktop's face may run wider than the one the layout was drawn for:
// every caption must still show whole.
void tst_TMainForm::captionsFitTheirControls()
{
    Start(QByteArray("[General]\nCOM port=0\n"));
    TMainForm& f = *form_;
    for (QPushButton* button : {f.WireB, f.ThB, f.StartB, f.ExitB}) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        const int width = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        QVERIFY2(width <= room, qPrintable(QStringLiteral("%1: %2 > %3").arg(button->text()).arg(width).arg(room)));
    }
    for (QLabel* label : {f.Label7, f.Label8, f.Label10, f.Label11, f.Label4}) {
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY(label->geometry().right() < label->parentWidget()->width() - 1);
    }
    // A digit is centred on its advance, and its line on the label's
    // height; its ink must stay inside the label. The ink, not the line: a
    // face with a taller line (Windows' Tahoma) still draws its digits
    // within the label's 32 pixels.
    for (QLabel* digit : {f.TEd0, f.TEd1, f.TEd2}) {
        const QFontMetrics metrics = digit->fontMetrics();
        const int baseline = (digit->height() - metrics.height()) / 2 + metrics.ascent();
        for (const QChar c : QStringLiteral("-0123456789")) {
            const QRect ink = metrics.boundingRect(c);
            const int left = (digit->width() - metrics.horizontalAdvance(c)) / 2 + ink.left();
            QVERIFY2(left >= 0 && left + ink.width() <= digit->width(),
                     qPrintable(QStringLiteral("'%1' ink %2..%3").arg(c).arg(left).arg(left + ink.width())));
            const int top = baseline + ink.top();
            QVERIFY2(top >= 0 && top + ink.height() <= digit->height(),
                     qPrintable(QStringLiteral("'%1' ink rows %2..%3").arg(c).arg(top).arg(top + ink.height())));
        }
    }
}

void tst_TMainForm::menuEntriesInOrder()
{
    Start(QByteArray("[General]\nCOM port=0\n"));
    TMainForm& f = *form_;
    const auto titles = [](const QMenu* menu) {
        QStringList list;
        for (const QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    QCOMPARE(f.MainMenu1->actions().size(), 3);
    QCOMPARE(f.MPort->title(), QStringLiteral("&Port"));
    QCOMPARE(f.MUtilites->title(), QStringLiteral("&Utilites"));
    QCOMPARE(f.MHelp->title(), QStringLiteral("&Help"));
    QCOMPARE(titles(f.MPort), (QStringList{"COM&1", "COM&2", "COM&3", "COM&4", "-", "&Close Port", "-", "E&xit"}));
    QCOMPARE(titles(f.MUtilites), (QStringList{"&Recall NVM", "-", "&Start Conv.", "-", "1-&Wire", "&Thermostat"}));
    QCOMPARE(titles(f.MHelp), (QStringList{"&Circuit", "-", "&About..."}));
    QCOMPARE(f.MRecall->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    QCOMPARE(f.MStart->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    // The button's "&S" must not compete with the menu's Alt+S.
    QVERIFY(f.StartB->shortcut().isEmpty());
    QVERIFY(f.MCircuit->isEnabled());
    QVERIFY(f.MAbout->isEnabled());
}

void tst_TMainForm::tabOrderAndFocus()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    TMainForm& f = *form_;
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.ExitB));
    const auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    const QList<QWidget*> order = {f.ETh, f.ETl, f.EUsr1, f.EUsr2, f.WireB, f.ThB, f.ExitB};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(nextTabStop(order[i]), order[i + 1]);
    QCOMPARE(f.StartB->focusPolicy(), Qt::NoFocus);
}

void tst_TMainForm::startUp_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("unavailablePort");  // held by another program
    QTest::addColumn<int>("chiplessPort");
    QTest::addColumn<int>("openPort");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("enabledEntries");  // COM1..COM4 as 1/0

    QTest::newRow("no port saved") << QByteArray("[General]\nCOM port=0\n") << 3 << 0 << 0 << "Tervalo" << QStringList{}
                                   << "1101";
    QTest::newRow("saved port opened") << QByteArray("[General]\nCOM port=1\n") << 0 << 0 << 1 << "Tervalo on COM1"
                                       << QStringList{} << "1111";
    QTest::newRow("not a number gives COM2")
        << QByteArray("[General]\nCOM port=two\n") << 0 << 0 << 2 << "Tervalo on COM2" << QStringList{} << "1111";
    QTest::newRow("beyond the menu opens none")
        << QByteArray("[General]\nCOM port=9\n") << 0 << 0 << 0 << "Tervalo" << QStringList{} << "1111";
    QTest::newRow("negative opens none") << QByteArray("[General]\nCOM port=-1\n") << 0 << 0 << 0 << "Tervalo"
                                         << QStringList{} << "1111";
    QTest::newRow("saved port held elsewhere") << QByteArray("[General]\nCOM port=2\n") << 2 << 0 << 0 << "Tervalo"
                                               << QStringList{"Port COM2 is not available."} << "1011";
    QTest::newRow("no chip on saved port") << QByteArray("[General]\nCOM port=3\n") << 0 << 3 << 3 << "Tervalo on COM3"
                                           << QStringList{"Device is not found on COM3."} << "1111";
}

void tst_TMainForm::startUp()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, unavailablePort);
    QFETCH(int, chiplessPort);
    QFETCH(int, openPort);
    QFETCH(QString, caption);
    QFETCH(QStringList, errors);
    QFETCH(QString, enabledEntries);

    if (unavailablePort != 0)
        ports_->Setup(unavailablePort).heldElsewhere = true;
    if (chiplessPort != 0)
        ports_->Setup(chiplessPort).chipPresent = false;
    Start(ini);
    TMainForm& f = *form_;

    QCOMPARE(f.State.CurrentPort, openPort);
    QCOMPARE(ports_->OpenPort(), openPort);
    QCOMPARE(f.windowTitle(), caption);
    QStringList shown;
    for (const Box& box : boxes_) {
        QCOMPARE(box.first, QStringLiteral("Error"));
        shown << box.second;
    }
    QCOMPARE(shown, errors);
    QString entries;
    for (QAction* entry : {f.MCOM1, f.MCOM2, f.MCOM3, f.MCOM4})
        entries += entry->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(entries, enabledEntries);
    for (int port = 1; port <= 4; ++port)
        QCOMPARE(f.PortEntry(port)->isChecked(), port == openPort);

    // Blank readings in every case; a port without chip keeps its commands.
    QCOMPARE(f.TEd1->text(), QStringLiteral("-"));
    QCOMPARE(f.ETh->isEnabled(), openPort != 0 && chiplessPort != openPort);
    QCOMPARE(f.StartB->isEnabled(), openPort != 0);
    QCOMPARE(f.MRecall->isEnabled(), openPort != 0);
    QCOMPARE(f.MClosePort->isEnabled(), openPort != 0);
    if (openPort == 0)
        VerifyNoPortState();
    if (chiplessPort != 0 && chiplessPort == openPort)
        QCOMPARE(f.ETh->text(), QString());
}

void tst_TMainForm::startWithoutFileUsesDefaultPosition()
{
    Start(std::nullopt);
    QCOMPARE(form_->pos(), QPoint(221, 180));
    QCOMPARE(ports_->OpenPort(), 2);
    QCOMPARE(form_->Settings.SavedPort(), 2);
    QVERIFY(boxes_.isEmpty());
}

void tst_TMainForm::savedPositionOffEveryScreenIsBroughtBack()
{
    Start(QByteArray("[General]\nLeft=30000\nTop=-4000\nCOM port=0\n"));
    const QRect screen = form_->screen()->availableGeometry();
    QVERIFY2(screen.contains(form_->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(form_->x()).arg(form_->y())));
}

void tst_TMainForm::noPortStateAfterClosePort()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    QCOMPARE(form_->ETh->text(), QStringLiteral("25"));
    const int posts = notifier_->posts;
    form_->MClosePort->trigger();
    VerifyNoPortState();
    QCOMPARE(notifier_->posts, posts + 1);
}

void tst_TMainForm::thresholdsShown_data()
{
    QTest::addColumn<int>("th");
    QTest::addColumn<int>("tl");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("shown");  // EUsr1, ETh, EUsr2, ETl

    QTest::newRow("active high") << 0xF6 << 0x14 << 0x02 << QStringList{"F6H", "-10", "14H", "20"};
    QTest::newRow("active low swaps") << 0xF6 << 0x14 << 0x00 << QStringList{"14H", "20", "F6H", "-10"};
    QTest::newRow("extremes") << 0x80 << 0x7F << 0x02 << QStringList{"80H", "-128", "7FH", "127"};
    QTest::newRow("small values") << 0x16 << 0x00 << 0x02 << QStringList{"16H", "22", "00H", "0"};
}

void tst_TMainForm::thresholdsShown()
{
    QFETCH(int, th);
    QFETCH(int, tl);
    QFETCH(int, status);
    QFETCH(QStringList, shown);

    comvirt::ChipMemory& memory = ports_->Chip(1).Memory();
    memory.th = static_cast<uint8_t>(th);
    memory.tl = static_cast<uint8_t>(tl);
    memory.status = static_cast<uint8_t>(status);
    Start(QByteArray("[General]\nCOM port=1\n"));
    TMainForm& f = *form_;

    QCOMPARE((QStringList{f.EUsr1->text(), f.ETh->text(), f.EUsr2->text(), f.ETl->text()}), shown);
    for (QWidget* w : {static_cast<QWidget*>(f.ETh), static_cast<QWidget*>(f.ETl), static_cast<QWidget*>(f.EUsr1),
                       static_cast<QWidget*>(f.EUsr2), static_cast<QWidget*>(f.WireB), static_cast<QWidget*>(f.ThB)})
        QVERIFY(w->isEnabled());
    QVERIFY(f.M1Wire->isEnabled());
    QVERIFY(f.MThermo->isEnabled());
    QVERIFY(boxes_.isEmpty());
}

void tst_TMainForm::failedSwitchKeepsPreviousValues()
{
    ports_->Setup(4).heldElsewhere = true;
    Start(QByteArray("[General]\nCOM port=1\n"));
    TMainForm& f = *form_;
    f.TEd0->setText(QStringLiteral("-"));
    f.TEd1->setText(QStringLiteral("1"));
    f.TEd2->setText(QStringLiteral("5"));

    f.MCOM1Click(f.MCOM4);

    QCOMPARE(boxes_, (QList<Box>{{"Error", "Port COM4 is not available."}}));
    VerifyDeviceControlsDisabled();
    QCOMPARE((QStringList{f.EUsr1->text(), f.ETh->text(), f.EUsr2->text(), f.ETl->text()}),
             (QStringList{"19H", "25", "12H", "18"}));
    QCOMPARE((QStringList{f.TEd0->text(), f.TEd1->text(), f.TEd2->text()}), (QStringList{"-", "1", "5"}));
    QCOMPARE(f.State.CurrentPort, 0);
    QCOMPARE(ports_->OpenPort(), 0);
    for (QAction* entry : {f.MCOM1, f.MCOM2, f.MCOM3, f.MCOM4})
        QVERIFY(!entry->isChecked());
}

void tst_TMainForm::failedRecallAfterGoodOneLeavesEditsEnabledAndEmpty()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    TMainForm& f = *form_;
    QVERIFY(f.RecallNVM());
    ports_->Setup(1).chipPresent = false;

    QVERIFY(!f.RecallNVM());
    for (QLineEdit* e : {f.ETh, f.ETl, f.EUsr1, f.EUsr2}) {
        QVERIFY(e->isEnabled());
        QCOMPARE(e->text(), QString());
    }
    QVERIFY(boxes_.isEmpty());  // the callers report it
}

// The open port is opened again: a device that went away and came back is
// reached through its new node, and the chip is read afresh.
void tst_TMainForm::choosingTheOpenPortOpensItAgain()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    ports_->ClearTraffic();
    const int posts = notifier_->posts;
    form_->MCOM1->trigger();
    QVERIFY(ports_->Traffic().size() >= 2);
    QCOMPARE(ports_->Traffic()[0].kind, comvirt::TrafficEvent::Kind::Close);
    QCOMPARE(ports_->Traffic()[1].kind, comvirt::TrafficEvent::Kind::Open);
    QCOMPARE(notifier_->posts, posts + 2);
    QVERIFY(form_->MCOM1->isChecked());
    QCOMPARE(form_->windowTitle(), QStringLiteral("Tervalo on COM1"));
    QVERIFY(!form_->ETh->text().isEmpty());
}

void tst_TMainForm::switchingPortsClosesTheOldOneFirst()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    ports_->ClearTraffic();
    const int posts = notifier_->posts;
    form_->MCOM2->trigger();

    QVERIFY(ports_->Traffic().size() >= 2);
    QCOMPARE(ports_->Traffic()[0].kind, comvirt::TrafficEvent::Kind::Close);
    QCOMPARE(ports_->Traffic()[1].kind, comvirt::TrafficEvent::Kind::Open);
    QCOMPARE(ports_->Traffic()[2].kind, comvirt::TrafficEvent::Kind::SetTimeouts);
    QCOMPARE(notifier_->posts, posts + 2);  // released, then taken
    QCOMPARE(ports_->OpenPort(), 2);
    QVERIFY(!form_->MCOM1->isChecked());
    QVERIFY(form_->MCOM2->isChecked());
    QCOMPARE(form_->windowTitle(), QStringLiteral("Tervalo on COM2"));
}

void tst_TMainForm::noticeRechecksOnlyPortsNotHeld()
{
    Start(QByteArray("[General]\nCOM port=1\n"));
    TMainForm& f = *form_;
    ports_->Setup(2).heldElsewhere = true;
    ports_->Setup(4).exists = false;
    notifier_->Deliver();
    QVERIFY(f.MCOM1->isEnabled());  // held here: left as it was
    QVERIFY(!f.MCOM2->isEnabled());
    QVERIFY(f.MCOM3->isEnabled());
    QVERIFY(!f.MCOM4->isEnabled());

    ports_->Setup(2).heldElsewhere = false;
    notifier_->Deliver();
    QVERIFY(f.MCOM2->isEnabled());
}

void tst_TMainForm::closeSavesSettingsAndReleasesPort()
{
    Start(QByteArray("[General]\nCOM port=0\n"));
    form_->MCOM3->trigger();
    form_->move(300, 200);
    const int posts = notifier_->posts;
    QVERIFY(form_->close());
    QCOMPARE(IniBytes(), QByteArray("[General]\nCOM port=3\nLeft=300\nTop=200\n"));
    QCOMPARE(ports_->OpenPort(), 0);
    QCOMPARE(form_->State.CurrentPort, 0);
    QCOMPARE(notifier_->posts, posts + 1);
}

void tst_TMainForm::closeThatCannotSaveKeepsWindowAndPort()
{
    // The program's folder path runs through a regular file, so nothing can
    // be written there.
    const QString blocker = exeDir_->filePath(QStringLiteral("bin"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    exeDirPath_ = blocker.toStdString() + "/";
    Start(std::nullopt);
    TMainForm& f = *form_;
    QCOMPARE(ports_->OpenPort(), 2);
    f.StartB->setChecked(true);
    f.Timer1->start();

    QVERIFY(!f.close());
    QVERIFY(f.isVisible());
    const QString path = blocker + QStringLiteral("/Tervalo.INI");
    QCOMPARE(boxes_, (QList<Box>{{"Tervalo", "Unable to write to " + path + "."}}));
    QCOMPARE(ports_->OpenPort(), 2);
    QCOMPARE(f.State.CurrentPort, 2);
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(f.StartB->isChecked());

    // Once the folder is there, the next close saves and ends.
    QVERIFY(QFile::remove(blocker));
    QVERIFY(QDir().mkdir(blocker));
    QVERIFY(f.close());
    QVERIFY(!f.isVisible());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("[General]\nLeft=221\nTop=180\nCOM port=2\n"));
    QCOMPARE(ports_->OpenPort(), 0);
}

// Saving fails everywhere (here: the file's folder is a regular file). The
// user is told once; a second close in a row then leaves without saving and
// releases the port, so the window can always be closed.
void tst_TMainForm::secondCloseAfterAFailedSaveLeaves()
{
    const QString blocker = exeDir_->filePath(QStringLiteral("bin"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    exeDirPath_ = blocker.toStdString() + "/";
    Start(std::nullopt);
    TMainForm& f = *form_;

    QVERIFY(!f.close());
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(f.close());
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(!f.isVisible());
    QCOMPARE(ports_->OpenPort(), 0);
    QVERIFY(!QFileInfo::exists(blocker + QStringLiteral("/Tervalo.INI")));
}

void tst_TMainForm::savedFileKeepsOtherContent()
{
    Start(QByteArray("; written by hand\n[Window]\nSize = large\n\n[General]\nLeft=240\nTop=190\nCOM port=1\n"));
    form_->MClosePort->trigger();
    QVERIFY(form_->close());
    QCOMPARE(IniBytes(),
             QByteArray("; written by hand\n[Window]\nSize = large\n\n[General]\nLeft=240\nTop=190\nCOM port=0\n"));
}

void tst_TMainForm::copyThatNeverHeldAPortKeepsTheSavedOne_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<QByteArray>("saved");

    // A second copy while the first holds COM2: the next start opens COM2 again.
    QTest::newRow("saved port held elsewhere")
        << QByteArray("[General]\nCOM port=2\n") << true << QByteArray("[General]\nCOM port=2\nLeft=300\nTop=200\n");
    QTest::newRow("no port saved") << QByteArray("[General]\nCOM port=0\n") << false
                                   << QByteArray("[General]\nCOM port=0\nLeft=300\nTop=200\n");
    QTest::newRow("a number beyond the menu")
        << QByteArray("[General]\nCOM port=9\n") << false << QByteArray("[General]\nCOM port=9\nLeft=300\nTop=200\n");
}

void tst_TMainForm::copyThatNeverHeldAPortKeepsTheSavedOne()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, heldElsewhere);
    QFETCH(QByteArray, saved);

    ports_->Setup(2).heldElsewhere = heldElsewhere;
    Start(ini);
    QCOMPARE(form_->State.CurrentPort, 0);
    form_->move(300, 200);
    QVERIFY(form_->close());
    QCOMPARE(IniBytes(), saved);
}

void tst_TMainForm::settingsFolder_data()
{
    QTest::addColumn<bool>("programFolderUsable");
    QTest::addColumn<bool>("fileInUserFolder");

    QTest::newRow("program folder writable") << true << false;
    QTest::newRow("program folder unusable, first run") << false << false;
    QTest::newRow("program folder unusable, file from last run") << false << true;
}

// An installed copy whose folder the user cannot write keeps its settings in
// the user's configuration folder; one that can write its folder keeps them
// there, as always.
void tst_TMainForm::settingsFolder()
{
    QFETCH(bool, programFolderUsable);
    QFETCH(bool, fileInUserFolder);

    // A path through a regular file takes no file, whoever runs the test.
    if (!programFolderUsable) {
        const QString blocker = exeDir_->filePath(QStringLiteral("bin"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        exeDirPath_ = blocker.toStdString() + "/";
    }
    const QString userFolder = exeDir_->filePath(QStringLiteral("home/.config/Tervalo"));
    userConfigDir_ = userFolder.toStdString() + "/";
    const QString userFile = userFolder + QStringLiteral("/Tervalo.INI");
    if (fileInUserFolder) {
        QVERIFY(QDir().mkpath(userFolder));
        QFile file(userFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nLeft=250\nTop=190\nCOM port=0\n");
    }

    Start(std::nullopt);
    QCOMPARE(ports_->OpenPort(), fileInUserFolder ? 0 : 2);
    QCOMPARE(form_->pos(), fileInUserFolder ? QPoint(250, 190) : QPoint(221, 180));
    const std::string expected = (programFolderUsable ? exeDirPath_ : userConfigDir_) + "Tervalo.INI";
    QCOMPARE(form_->Settings.Path(), expected);

    QVERIFY(form_->close());
    QVERIFY(boxes_.isEmpty());
    QFile saved(QString::fromStdString(expected));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), fileInUserFolder ? QByteArray("[General]\nLeft=250\nTop=190\nCOM port=0\n")
                                               : QByteArray("[General]\nLeft=221\nTop=180\nCOM port=2\n"));
    QCOMPARE(QFileInfo::exists(userFile), !programFolderUsable);
}

QTEST_MAIN(tst_TMainForm)
#include "tst_TMainForm.moc"
