/*
 * Checks the measuring cycle, the log, the threshold fields and the chip commands of the main
 * window over an emulated port and chip. The tests call the timer handlers themselves instead of
 * waiting: six calls of Timer1Timer make a reading, and EndPause ends the pause that follows.
 * Start shows the window with a fixed clock and opens COM1, so a chip state that the opening
 * should see has to be set before it. The responder notes each box and can run code while one is
 * open, as the window's timers would. Results are compared as boxes, chip memory, port traffic and
 * log bytes.
 */
#include "Tervalo_Main.h"

#include "ClaimHolder.h"
#include "MainFormRig.h"
#include "MessageBoxes.h"
#include "VirtualComPort.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

// The window's device side over the emulated port and chip: the measurement
// cycle and its log, the threshold fields, and the chip commands.
namespace {

using Kind = MessageBoxes::Kind;
using Answer = MessageBoxes::Answer;
using TrafficKind = comvirt::TrafficEvent::Kind;

// One box as the responder saw it. Tests compare whole lists of these, so number, order, wording
// and the alert count are checked together.
struct ShownBox {
    Kind kind;
    QString caption;
    QString text;
    int alertsBefore;  // stop alerts sounded before the box came up

    // Compares the four members in turn; QCOMPARE needs it to compare lists of boxes.
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

// Returned by services.now for each reading, so the log lines start with 14.03.2005 12:30:05
// whenever the test runs.
const QDateTime ReadingTime(QDate(2005, 3, 14), QTime(12, 30, 5));
const QString OutOfRange = QStringLiteral("Value must be between -128 and +127");
const QString InvalidHex = QStringLiteral("Invalid HEX value !");
const QString ThermostatQuestion = QStringLiteral("Write NVM and enter thermostat mode ?");
const QString OneWireQuestion = QStringLiteral("Return to 1-Wire mode?");
const QString NoDeviceOnCom1 = QStringLiteral("Device is not found on COM1.");

// Safety limit on ticks while waiting for a reading: one cycle takes six.
constexpr int TickLimit = 20;

}  // namespace

// Lets a chip state be a column of test data. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(comvirt::ChipMemory)

class tst_TMainFormDevice : public QObject, private MainFormRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readingShownAndLogged_data();
    void readingShownAndLogged();
    void pauseKeepsTheWindowResponsive();
    void startRefusedWhileAnotherLoggerWritesTheLog();
    void pauseEndsWithTheNextCycle();
    void menuEntryTogglesStartButtonAndMark();
    void recallDuringMeasurementOffersThermostatAgain();
    void portClosedDuringPauseStopsTheCycle();
    void missingLogReportedOnceAtATime();
    void readingsThatStopAreSaidOnce();

    void thresholdFields_data();
    void thresholdFields();
    void enterThenLeavingAppliesTwiceWithoutBox();
    void fieldSwitchedOffWithItsPortIsNotApplied();
    void realBoxTakingTheFocusIsNoSecondExit_data();
    void realBoxTakingTheFocusIsNoSecondExit();

    void answeringNoSendsNothing_data();
    void answeringNoSendsNothing();
    void modeCommands_data();
    void modeCommands();
    void unseenThresholdsAreShownNotWritten();
    void noChipReported_data();
    void noChipReported();
    void portPulledDuringTheQuestionEndsTheCommand();
    void unappliedTextAndHowThermostatIsStarted_data();
    void unappliedTextAndHowThermostatIsStarted();
    void refusedFieldLeftByMouseDoesNotClick();

private:
    // Shows the window on COM1 and makes it the active one, so focus moves
    // as it does for the user.
    void Start();
    // Ticks until the cycle takes its pause after a reading.
    void TickUntilPause();
    // The single-shot pause timer fires.
    void EndPause();
    QStringList Fields() const;  // ETh, EUsr1, ETl, EUsr2
    // Types text over the whole of a field, as a user who selected it.
    static void TypeOver(QLineEdit* edit, const QString& text);
    QStringList Digits() const;  // TEd0, TEd1, TEd2
    // True when at least one event since the last ClearTraffic has one of the given kinds.
    bool Sent(std::initializer_list<TrafficKind> kinds) const;

    QList<ShownBox> boxes_;
    // The reply to confirmations; other boxes get Ok. init sets it back to Yes for each row.
    Answer confirmAnswer_ = Answer::Yes;
    // Runs once, inside the next box, and is then dropped. It stands for what the window's timers
    // do while the user reads the box.
    std::function<void()> whileBoxOpen_;
};

void tst_TMainFormDevice::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Tervalo"));
}

void tst_TMainFormDevice::init()
{
    QVERIFY(SetUpRig());
    // Leaves an empty log file in place, which matters because the window doesn't create a missing
    // one. Start writes no settings itself, so it relies on the set-up for COM1.
    QVERIFY(SetUpLogOnCom1());

    boxes_.clear();
    confirmAnswer_ = Answer::Yes;
    whileBoxOpen_ = nullptr;
    MessageBoxes::SetResponder([this](const MessageBoxes::Request& r) {
        // The alert count is taken before anything else happens, so a 1 in the record proves that
        // the alert sounded ahead of the box.
        boxes_.append({r.kind, r.caption, r.text, alert_->count});
        // Whatever the window does while a box is open (its timers go on).
        if (auto during = std::exchange(whileBoxOpen_, nullptr))
            during();
        return r.kind == Kind::Confirm ? confirmAnswer_ : Answer::Ok;
    });
}

void tst_TMainFormDevice::cleanup()
{
    TearDownRig();
}

void tst_TMainFormDevice::Start()
{
    MainFormServices services = Services();
    services.logDir = logDir_->path().toStdString();
    services.now = [] { return ReadingTime; };
    ShowForm(services);
    form_->activateWindow();
    // Focus events depend on an active window. Without this wait, the rows that leave a field by
    // key or mouse would depend on how fast the window comes up.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// Counts calls, not time, and the limit ends the loop when a cycle doesn't get as far as its
// pause; the check after it then fails the row.
void tst_TMainFormDevice::TickUntilPause()
{
    for (int i = 0; i < TickLimit && !form_->PauseTimer->isActive(); ++i)
        form_->Timer1Timer();
    QVERIFY(form_->PauseTimer->isActive());
}

void tst_TMainFormDevice::EndPause()
{
    QVERIFY(form_->PauseTimer->isActive());
    // Qt stops a single-shot timer before it sends the timeout, so the handler has to find it
    // stopped here as well.
    form_->PauseTimer->stop();
    form_->PauseTimerTimer();
}

QStringList tst_TMainFormDevice::Fields() const
{
    return {form_->ETh->text(), form_->EUsr1->text(), form_->ETl->text(), form_->EUsr2->text()};
}

// Goes through real key events, as typing does, with the old text selected so that the first key
// replaces it. An empty text sends no keys and leaves the old text standing.
void tst_TMainFormDevice::TypeOver(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QStringList tst_TMainFormDevice::Digits() const
{
    return {form_->TEd0->text(), form_->TEd1->text(), form_->TEd2->text()};
}

// Any one of the kinds is enough, so a negated call with several kinds proves that none of them
// occurred.
bool tst_TMainFormDevice::Sent(std::initializer_list<TrafficKind> kinds) const
{
    const auto& traffic = ports_->Traffic();
    return std::any_of(traffic.begin(), traffic.end(), [&](const comvirt::TrafficEvent& e) {
        return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
    });
}

void tst_TMainFormDevice::readingShownAndLogged_data()
{
    QTest::addColumn<int>("celsius");
    QTest::addColumn<QStringList>("digits");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("25 C") << 0x19 << QStringList{"", "2", "5"} << QByteArray("25");
    QTest::newRow("-10 C") << -10 << QStringList{"-", "1", "0"} << QByteArray("-10");
    // The display has two digit places, so 125 is held at 99, and the log gets the same limited
    // value.
    QTest::newRow("125 C shows 99") << 0x7D << QStringList{"", "9", "9"} << QByteArray("99");
    // The tens digit is kept as 0 on the display and in the log, which therefore holds "05" and
    // not "5".
    QTest::newRow("5 C keeps its tens") << 0x05 << QStringList{"", "0", "5"} << QByteArray("05");
}

void tst_TMainFormDevice::readingShownAndLogged()
{
    QFETCH(int, celsius);
    QFETCH(QStringList, digits);
    QFETCH(QByteArray, logged);

    // The narrowing to a signed byte keeps -10 as it is, since it lies within -128 to 127.
    ports_->Chip(1).SetFixedTemperature(static_cast<int8_t>(celsius));
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    QVERIFY(f.StartB->isChecked());
    QVERIFY(f.MStart->isChecked());
    QVERIFY(f.Timer1->isActive());
    // Six ticks of 300 ms put the first reading nominally 1.8 seconds after the click.
    QCOMPARE(f.Timer1->interval(), 300);
    // Thermostat programming is off while measuring; 1-Wire stays.
    QVERIFY(!f.ThB->isEnabled());
    QVERIFY(!f.MThermo->isEnabled());
    QVERIFY(f.WireB->isEnabled());
    QVERIFY(f.M1Wire->isEnabled());

    // Five ticks move the cycle from step 1 to step 5 with the display blank. The sixth shows and
    // logs the reading and puts the step back to 0.
    for (int step = 1; step <= 5; ++step) {
        f.Timer1Timer();
        QCOMPARE(f.Session.Cycle().Step(), step);
        QCOMPARE(Digits(), (QStringList{"", "-", "-"}));
    }
    QCOMPARE(LogBytes(), QByteArray());
    f.Timer1Timer();

    QCOMPARE(Digits(), digits);
    // The line holds date, time and value parted by blanks and ends with carriage return and line
    // feed, for example "14.03.2005 12:30:05 25\r\n".
    QCOMPARE(LogBytes(), "14.03.2005 12:30:05 " + logged + "\r\n");
    QCOMPARE(f.Session.Cycle().Step(), 0);
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(f.PauseTimer->isActive());
    QVERIFY(f.PauseTimer->isSingleShot());
    // The next cycle takes its first step as soon as the pause ends, so readings follow each other
    // after nominally 9000 + 5 * 300 = 10500 ms.
    QCOMPARE(f.PauseTimer->interval(), 9000);
    QVERIFY(boxes_.isEmpty());
}

void tst_TMainFormDevice::pauseKeepsTheWindowResponsive()
{
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    TickUntilPause();

    // Input is taken at once; releasing StartB ends the pause with the rest.
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    QVERIFY(!f.StartB->isChecked());
    QVERIFY(!f.MStart->isChecked());
    QVERIFY(!f.PauseTimer->isActive());
    QVERIFY(!f.Timer1->isActive());
    // Starting had switched Thermostat off; releasing the button, even in the pause, has to bring
    // it back.
    QVERIFY(f.ThB->isEnabled());
    QVERIFY(f.MThermo->isEnabled());

    // A timeout already on its way does nothing.
    const QByteArray logged = LogBytes();
    f.PauseTimerTimer();
    f.Timer1Timer();
    QCOMPARE(f.Session.Cycle().Step(), 0);
    QCOMPARE(LogBytes(), logged);
}

void tst_TMainFormDevice::startRefusedWhileAnotherLoggerWritesTheLog()
{
    Start();
    TMainForm& f = *form_;
    // Holds the claim on the log as tervalo-cli on COM2 would. Program, port number and process id
    // all turn up in the wording of the refusal.
    auto other = std::make_unique<ClaimHolder>(LogPath().toStdString(), LogClaim::Program::TervaloCli, 2);
    QVERIFY(other->Claimed());
    // Drops the bytes sent while COM1 was opened, so the check for Tx below speaks of the refused
    // start alone.
    ports_->ClearTraffic();

    QTest::mouseClick(f.StartB, Qt::LeftButton);
    const QString refusal =
        QStringLiteral("The temperature log \"%1\" is being written by tervalo-cli on COM2 (process %2).")
            .arg(LogPath())
            .arg(other->Pid());
    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Error, QStringLiteral("Error"), refusal, 0}}));
    QVERIFY(!f.StartB->isChecked());
    QVERIFY(!f.MStart->isChecked());
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(f.ThB->isEnabled());
    QVERIFY(f.MThermo->isEnabled());
    // The claim is settled before the chip is addressed: a refused start sends nothing.
    QVERIFY(!Sent({TrafficKind::Tx}));

    // The other logger gone, Start measures.
    other.reset();
    boxes_.clear();
    f.MStart->trigger();
    QVERIFY(f.StartB->isChecked());
    QVERIFY(f.Timer1->isActive());
    TickUntilPause();
    // One line after one cycle shows that the refused attempt left nothing in the log.
    QCOMPARE(LogBytes().count('\n'), 1);
    QVERIFY(boxes_.isEmpty());
}

void tst_TMainFormDevice::pauseEndsWithTheNextCycle()
{
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    TickUntilPause();
    // Needed so that the Tx found next belongs to the new cycle and not to the one just finished.
    ports_->ClearTraffic();

    EndPause();
    // The tick that fell due during the pause: step 1, a reset, at once.
    QCOMPARE(f.Session.Cycle().Step(), 1);
    QVERIFY(Sent({TrafficKind::Tx}));
    QVERIFY(f.Timer1->isActive());
    QVERIFY(!f.PauseTimer->isActive());

    // EndPause has already run step 1, so five more ticks bring the second reading and the second
    // log line.
    TickUntilPause();
    QCOMPARE(LogBytes().count('\n'), 2);
}

void tst_TMainFormDevice::menuEntryTogglesStartButtonAndMark()
{
    Start();
    TMainForm& f = *form_;
    // The entry works through StartB, so the button's state, the menu mark and the timer have to
    // change together.
    f.MStart->trigger();
    QVERIFY(f.StartB->isChecked());
    QVERIFY(f.MStart->isChecked());
    QVERIFY(f.Timer1->isActive());
    f.Timer1Timer();
    f.Timer1Timer();
    QCOMPARE(f.Session.Cycle().Step(), 2);

    f.MStart->trigger();
    QVERIFY(!f.StartB->isChecked());
    QVERIFY(!f.MStart->isChecked());
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(f.ThB->isEnabled());

    // Pressed again, the cycle starts over at step 1.
    QTest::keyClick(&f, Qt::Key_S, Qt::AltModifier);
    QVERIFY(f.StartB->isChecked());
    QVERIFY(f.MStart->isChecked());
    f.Timer1Timer();
    // The cycle was stopped at step 2. Going on with step 3 would skip the start of a cycle, so a
    // new start has to give step 1.
    QCOMPARE(f.Session.Cycle().Step(), 1);
}

void tst_TMainFormDevice::recallDuringMeasurementOffersThermostatAgain()
{
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    f.Timer1Timer();
    f.Timer1Timer();
    QVERIFY(!f.ThB->isEnabled());

    // Recall NVM is allowed while measuring. It switches Thermostat on again, leaves StartB
    // pressed and puts the cycle back from step 2 to 0, so the next tick gives 1 and not 3.
    QTest::keyClick(&f, Qt::Key_R, Qt::AltModifier);
    QVERIFY(f.ThB->isEnabled());
    QVERIFY(f.MThermo->isEnabled());
    QVERIFY(f.StartB->isChecked());
    QCOMPARE(f.Session.Cycle().Step(), 0);
    f.Timer1Timer();
    QCOMPARE(f.Session.Cycle().Step(), 1);
    QVERIFY(boxes_.isEmpty());
}

void tst_TMainFormDevice::portClosedDuringPauseStopsTheCycle()
{
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    TickUntilPause();

    f.MClosePort->trigger();
    QVERIFY(!f.PauseTimer->isActive());
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(!f.StartB->isChecked());
    // The mark stays until the next StartBClick.
    QVERIFY(f.MStart->isChecked());
    // Removes the events of closing the port, so whatever is found afterwards could come from the
    // late timeout alone.
    ports_->ClearTraffic();
    f.PauseTimerTimer();
    QVERIFY(ports_->Traffic().empty());
}

void tst_TMainFormDevice::missingLogReportedOnceAtATime()
{
    // Removed before the window opens, so the first attempt to write a line already fails.
    QVERIFY(QFile::remove(LogPath()));
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);

    // While the report is open the cycle runs on behind it and fails again.
    int boxesMeanwhile = -1;
    // Runs a whole second cycle while the first report is open. EndPause demands a running pause,
    // so the pause has to be started before the report comes up. The count taken here has to be 1:
    // the second failure adds no box on top of the first.
    whileBoxOpen_ = [&] {
        EndPause();
        TickUntilPause();
        boxesMeanwhile = static_cast<int>(boxes_.size());
    };
    TickUntilPause();

    const ShownBox report{Kind::StandardError, QStringLiteral("Tervalo"), QStringLiteral("File not found."), 0};
    QCOMPARE(boxes_, QList<ShownBox>{report});
    QCOMPARE(boxesMeanwhile, 1);
    // The failed write must not create the file, neither here nor after the later attempt.
    QVERIFY(!QFile::exists(LogPath()));
    // The reading is shown even though it could not be logged.
    QCOMPARE(Digits(), (QStringList{"", "2", "1"}));

    // Closed: the next failure is reported again.
    EndPause();
    TickUntilPause();
    QCOMPARE(boxes_, (QList<ShownBox>{report, report}));
    QVERIFY(!QFile::exists(LogPath()));
}

// Echoes become late while measuring: one box after three cycles without a
// reading, in the words of start-up, however long the spell lasts.
void tst_TMainFormDevice::readingsThatStopAreSaidOnce()
{
    Start();
    TMainForm& f = *form_;
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    TickUntilPause();
    EndPause();
    // Set after one good cycle, so the readings stop during a measurement instead of being absent
    // from the start.
    ports_->SetEchoDelay(20);
    QStringList details;
    // Takes the place of the responder from init because this test also needs the detail text and
    // has to tick while the box is open. Another report from those ticks would land in boxes_ and
    // spoil the count.
    MessageBoxes::SetResponder([&](const MessageBoxes::Request& r) {
        boxes_.append({r.kind, r.caption, r.text, alert_->count});
        details.append(r.detail);
        // The ticks go on behind the box, and fail on.
        for (int i = 0; i < TickLimit; ++i)
            f.Timer1Timer();
        return Answer::Ok;
    });
    // Sixty ticks, far more than three failed cycles need, and twenty more run inside the box; a
    // single report has to cover them together.
    for (int i = 0; i < 3 * TickLimit; ++i)
        f.Timer1Timer();

    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Error, QStringLiteral("Error"), NoDeviceOnCom1, 0}}));
    // The box's own text matches the one for an absent chip; the late echoes are named in the
    // detail.
    QVERIFY2(details.front().contains(QStringLiteral("too slowly")), qPrintable(details.front()));
    QCOMPARE(Digits(), (QStringList{"", "-", "-"}));
    // The failures are reported but don't end the measurement: StartB stays pressed.
    QVERIFY(f.StartB->isChecked());
}

void tst_TMainFormDevice::thresholdFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");             // how the field is applied or restored
    QTest::addColumn<QStringList>("fields");  // ETh, EUsr1, ETl, EUsr2 afterwards
    QTest::addColumn<int>("th");
    QTest::addColumn<int>("tl");
    QTest::addColumn<QString>("error");

    // The chip starts with TH 25 (19H) and TL 18 (12H).
    QTest::newRow("hex f, left") << "EUsr1"
                                 << "f" << int(Qt::Key_Tab) << QStringList{"15", "0FH", "18", "12H"} << 0x0F << 18
                                 << "";
    // 80H is 128 as a plain number but -128 as a signed byte, so the decimal field beside it shows
    // -128.
    QTest::newRow("hex 80, Enter") << "EUsr1"
                                   << "80" << int(Qt::Key_Return) << QStringList{"-128", "80H", "18", "12H"} << 0x80
                                   << 18 << "";
    // An accepted hex entry is rewritten in one form, with two digits and a capital H, so 7h
    // becomes 07H.
    QTest::newRow("hex 7h normalised") << "EUsr2"
                                       << "7h" << int(Qt::Key_Return) << QStringList{"25", "19H", "7", "07H"} << 25 << 7
                                       << "";
    QTest::newRow("hex 1G refused") << "EUsr1"
                                    << "1G" << int(Qt::Key_Tab) << QStringList{"25", "19H", "18", "12H"} << 25 << 18
                                    << InvalidHex;
    // Read as hex, 123 would be 291, more than the 255 that one byte can hold.
    QTest::newRow("hex 123 refused by Enter")
        << "EUsr2"
        << "123" << int(Qt::Key_Return) << QStringList{"25", "19H", "18", "12H"} << 25 << 18 << InvalidHex;
    // The decimal field takes hex after a dollar sign and, unlike the hex field, leaves accepted
    // text as the user typed it. The hex field beside it still shows the value: 7FH for 127.
    QTest::newRow("dec $7F kept as typed")
        << "ETh"
        << "$7F" << int(Qt::Key_Tab) << QStringList{"$7F", "7FH", "18", "12H"} << 127 << 18 << "";
    QTest::newRow("dec -128") << "ETl"
                              << "-128" << int(Qt::Key_Tab) << QStringList{"25", "19H", "-128", "80H"} << 25 << 0x80
                              << "";
    // 128 lies one above the largest signed byte, so the value is refused and the field goes back
    // to 25.
    QTest::newRow("dec 128 refused") << "ETh"
                                     << "128" << int(Qt::Key_Return) << QStringList{"25", "19H", "18", "12H"} << 25
                                     << 18 << OutOfRange;
    QTest::newRow("dec abc refused") << "ETl"
                                     << "abc" << int(Qt::Key_Tab) << QStringList{"25", "19H", "18", "12H"} << 25 << 18
                                     << OutOfRange;
    // Both Escape rows use an entry that would be valid, which shows that Escape drops the text
    // instead of applying it.
    QTest::newRow("dec Escape") << "ETh"
                                << "99" << int(Qt::Key_Escape) << QStringList{"25", "19H", "18", "12H"} << 25 << 18
                                << "";
    QTest::newRow("hex Escape") << "EUsr2"
                                << "AB" << int(Qt::Key_Escape) << QStringList{"25", "19H", "18", "12H"} << 25 << 18
                                << "";
}

void tst_TMainFormDevice::thresholdFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QStringList, fields);
    QFETCH(int, th);
    QFETCH(int, tl);
    QFETCH(QString, error);

    Start();
    TMainForm& f = *form_;
    // Looks the field up by its object name, so that name has to match the one in the row.
    auto* edit = f.findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    TypeOver(edit, typed);
    // The field lets wrong characters in; they are judged when the entry is applied, not while it
    // is typed.
    QCOMPARE(edit->text(), typed);

    QTest::keyClick(edit, static_cast<Qt::Key>(key));

    QCOMPARE(Fields(), fields);
    // State holds the raw bytes, so a typed -128 is compared as 0x80.
    QCOMPARE(f.State.TH, static_cast<uint8_t>(th));
    QCOMPARE(f.State.TL, static_cast<uint8_t>(tl));
    if (error.isEmpty()) {
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(alert_->count, 0);
    } else {
        // The alert sounds first, then the box.
        QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Error, QStringLiteral("Error"), error, 1}}));
        QCOMPARE(alert_->count, 1);
    }
    // Leaving, a refused field takes the focus back; Enter and Escape stay.
    const bool stays = key != Qt::Key_Tab || !error.isEmpty();
    QCOMPARE(edit->hasFocus(), stays);
    // A field that keeps the focus has its whole text selected, so the user can type a new value
    // straight over it.
    if (stays)
        QCOMPARE(edit->selectedText(), edit->text());

    // What the field shows now is valid: leaving it shows no second box.
    if (edit->hasFocus())
        QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(boxes_.size(), error.isEmpty() ? 0 : 1);
    QCOMPARE(Fields(), fields);
}

void tst_TMainFormDevice::enterThenLeavingAppliesTwiceWithoutBox()
{
    Start();
    TMainForm& f = *form_;
    // A blank in front of the number is accepted and kept in the field. The byte for -10 is 256 -
    // 10 = 246, shown as F6H.
    TypeOver(f.ETh, QStringLiteral(" -10"));
    QTest::keyClick(f.ETh, Qt::Key_Return);
    QCOMPARE(Fields(), (QStringList{" -10", "F6H", "18", "12H"}));
    QCOMPARE(f.State.TH, 0xF6);

    // Leaving the field applies the same text a second time, which has to change nothing and raise
    // neither a box nor an alert.
    QTest::keyClick(f.ETh, Qt::Key_Tab);
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.ETl));
    QCOMPARE(Fields(), (QStringList{" -10", "F6H", "18", "12H"}));
    QCOMPARE(f.State.TH, 0xF6);
    QVERIFY(boxes_.isEmpty());
    QCOMPARE(alert_->count, 0);
}

void tst_TMainFormDevice::fieldSwitchedOffWithItsPortIsNotApplied()
{
    Start();
    TMainForm& f = *form_;
    // This text would be refused if it were applied, so a box would give away an unwanted attempt.
    TypeOver(f.EUsr2, QStringLiteral("1G"));

    // Closing the port disables the field that has the focus, and it loses the focus by that. This
    // must not count as the user leaving it.
    f.MClosePort->trigger();

    QVERIFY(boxes_.isEmpty());
    QCOMPARE(alert_->count, 0);
    // The stored byte keeps its last good value although the fields have been emptied.
    QCOMPARE(f.State.TL, 18);
    QCOMPARE(Fields(), (QStringList{"", "", "", ""}));
}

void tst_TMainFormDevice::realBoxTakingTheFocusIsNoSecondExit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("error");

    QTest::newRow("hex left") << "EUsr1"
                              << "1G" << int(Qt::Key_Tab) << InvalidHex;
    // The suffix alone, without a digit, is no number.
    QTest::newRow("hex Enter") << "EUsr2"
                               << "H" << int(Qt::Key_Return) << InvalidHex;
    QTest::newRow("dec left") << "ETl"
                              << "abc" << int(Qt::Key_Tab) << OutOfRange;
    // A blank after the number is refused, while one in front of it is accepted, as
    // enterThenLeavingAppliesTwiceWithoutBox shows.
    QTest::newRow("dec Enter") << "ETh"
                               << "5 " << int(Qt::Key_Return) << OutOfRange;
}

// An on-screen box takes the focus from the field while it is open; that is
// no exit from the field, so the refusal is shown once.
void tst_TMainFormDevice::realBoxTakingTheFocusIsNoSecondExit()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, error);

    Start();
    TMainForm& f = *form_;
    auto* edit = f.findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    TypeOver(edit, typed);

    // With no responder set a real QMessageBox comes up, and it takes the focus as it would for a
    // user. The next init puts the responder back.
    MessageBoxes::SetResponder({});
    QStringList seen;
    QTimer closer;
    // The box runs its own event loop inside keyClick, so a timer has to press its button. Each
    // box found is noted before it is closed, which would bring a second one to light.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->defaultButton()->click();
        }
    });
    // Has to start before the key is sent: keyClick does not return until the box is closed.
    closer.start(0);
    QTest::keyClick(edit, static_cast<Qt::Key>(key));
    closer.stop();

    QCOMPARE(seen, QStringList{error});
    QCOMPARE(alert_->count, 1);
    // The field is the one to get the focus when the window is active again
    // (here without a window manager to hand it back).
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(edit));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(!edit->text().isEmpty());
    // The refused text is gone and the last good value stands in its place, selected.
    QVERIFY(edit->text() != typed);
}

namespace {

// How a command is given.
enum class Trigger { ThermostatButton, ThermostatMenu, OneWireButton, OneWireMenu, RecallMenu };

// The route matters. A mouse click moves the focus to the button first and so makes an edited
// field apply its text; triggering a menu entry leaves the focus, and with it the unapplied text,
// alone.
void Give(TMainForm& f, Trigger trigger)
{
    switch (trigger) {
    case Trigger::ThermostatButton:
        QTest::mouseClick(f.ThB, Qt::LeftButton);
        break;
    case Trigger::ThermostatMenu:
        f.MThermo->trigger();
        break;
    case Trigger::OneWireButton:
        QTest::mouseClick(f.WireB, Qt::LeftButton);
        break;
    case Trigger::OneWireMenu:
        f.M1Wire->trigger();
        break;
    case Trigger::RecallMenu:
        f.MRecall->trigger();
        break;
    }
}

}  // namespace

// Makes the enum usable as a test column; it stands outside the unnamed namespace for the same
// reason as the one for the chip memory.
Q_DECLARE_METATYPE(Trigger)

void tst_TMainFormDevice::answeringNoSendsNothing_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QString>("question");

    QTest::newRow("Thermostat button") << Trigger::ThermostatButton << ThermostatQuestion;
    QTest::newRow("Thermostat menu") << Trigger::ThermostatMenu << ThermostatQuestion;
    QTest::newRow("1-Wire button") << Trigger::OneWireButton << OneWireQuestion;
    QTest::newRow("1-Wire menu") << Trigger::OneWireMenu << OneWireQuestion;
}

void tst_TMainFormDevice::answeringNoSendsNothing()
{
    QFETCH(Trigger, trigger);
    QFETCH(QString, question);

    Start();
    TMainForm& f = *form_;
    // A copy, not a reference, so that later changes in the chip would show in the comparison.
    const comvirt::ChipMemory before = ports_->Chip(1).Memory();
    // An arbitrary step in mid-cycle. A command that is carried out puts it back to 0, so a 3
    // afterwards shows that the answer No left the cycle running.
    f.Session.Cycle().SetStep(3);
    ports_->ClearTraffic();
    confirmAnswer_ = Answer::No;

    Give(f, trigger);

    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Confirm, QStringLiteral("Confirm"), question, 0}}));
    // Neither sending, nor changing the line's mode, nor purging may happen before the user has
    // agreed.
    QVERIFY(!Sent({TrafficKind::Tx, TrafficKind::SetMode, TrafficKind::Purge}));
    QCOMPARE(ports_->Chip(1).Memory(), before);
    QCOMPARE(f.Session.Cycle().Step(), 3);
    QCOMPARE(Fields(), (QStringList{"25", "19H", "18", "12H"}));
}

void tst_TMainFormDevice::modeCommands_data()
{
    QTest::addColumn<comvirt::ChipMemory>("chipBefore");
    QTest::addColumn<QString>("thTyped");  // applied with Enter; empty: as read
    QTest::addColumn<QString>("tlTyped");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QStringList>("openErrors");
    QTest::addColumn<QString>("question");
    QTest::addColumn<comvirt::ChipMemory>("chipAfter");
    QTest::addColumn<QStringList>("fields");

    // The members are th, tl and the status byte, in that order; 2 is the polarity bit with
    // thermostat mode off.
    const comvirt::ChipMemory fresh{25, 18, 2};
    // The upper field, 18, is below the lower one, 25. The chip gets the larger value as th and
    // the polarity bit clear, so the status is 4, and the fields still read 18 and 25 as they were
    // entered.
    QTest::newRow("Thermostat, TH below TL") << fresh << "18"
                                             << "25" << Trigger::ThermostatButton << QStringList{} << ThermostatQuestion
                                             << comvirt::ChipMemory{25, 18, 4} << QStringList{"18", "12H", "25", "19H"};
    // Here 25 is above 18, so the values go over unswapped and the polarity bit adds 2 to the 4 of
    // thermostat mode, which makes 6.
    QTest::newRow("Thermostat, TH above TL") << fresh << ""
                                             << "" << Trigger::ThermostatMenu << QStringList{} << ThermostatQuestion
                                             << comvirt::ChipMemory{25, 18, 6} << QStringList{"25", "19H", "18", "12H"};
    // As plain bytes 5 would be less than FBH, which is 251, and the pair would be swapped.
    // Compared as signed numbers 5 is above -5, so the order stays and the status is 6.
    QTest::newRow("Thermostat, signed comparison")
        << fresh << "5"
        << "-5" << Trigger::ThermostatMenu << QStringList{} << ThermostatQuestion << comvirt::ChipMemory{5, 0xFB, 6}
        << QStringList{"5", "05H", "-5", "FBH"};
    // Nothing was read at start: the chip's own polarity stays, only TR goes.
    QTest::newRow("1-Wire keeps the thresholds and the polarity")
        << comvirt::ChipMemory{25, 18, 6} << ""
        << "" << Trigger::OneWireButton << QStringList{NoDeviceOnCom1} << OneWireQuestion
        << comvirt::ChipMemory{25, 18, 2} << QStringList{"25", "19H", "18", "12H"};
    // 10 below 20 clears the polarity bit, so the status becomes 0, but the typed thresholds are
    // not written. The chip keeps 25 and 18, and with the bit clear the fields show them swapped,
    // 18 above 25.
    QTest::newRow("1-Wire, polarity from edited fields")
        << fresh << "10"
        << "20" << Trigger::OneWireMenu << QStringList{} << OneWireQuestion << comvirt::ChipMemory{25, 18, 0}
        << QStringList{"18", "12H", "25", "19H"};
}

// A chip in thermostat mode (status 6) does not answer at start; the command
// recovers it first.
void tst_TMainFormDevice::modeCommands()
{
    QFETCH(comvirt::ChipMemory, chipBefore);
    QFETCH(QString, thTyped);
    QFETCH(QString, tlTyped);
    QFETCH(Trigger, trigger);
    QFETCH(QStringList, openErrors);
    QFETCH(QString, question);
    QFETCH(comvirt::ChipMemory, chipAfter);
    QFETCH(QStringList, fields);

    // Set before Start, since the chip's mode decides whether it answers when the port is opened.
    ports_->Chip(1).Memory() = chipBefore;
    Start();
    TMainForm& f = *form_;
    QStringList shown;
    // The boxes from opening the port are compared and then cleared, so the list checked after the
    // command holds the command's own box.
    for (const ShownBox& box : boxes_)
        shown << box.text;
    QCOMPARE(shown, openErrors);
    boxes_.clear();
    for (const auto& [edit, typed] : {std::pair{f.ETh, thTyped}, std::pair{f.ETl, tlTyped}}) {
        // A row without typed text leaves the field as it was read. In the row where the chip did
        // not answer, the fields are off and could not be typed into.
        if (typed.isEmpty())
            continue;
        TypeOver(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    f.Session.Cycle().SetStep(3);

    Give(f, trigger);

    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Confirm, QStringLiteral("Confirm"), question, 0}}));
    QCOMPARE(ports_->Chip(1).Memory(), chipAfter);
    QCOMPARE(Fields(), fields);
    // The command was carried out, so the cycle has to start afresh instead of going on from step
    // 3.
    QCOMPARE(f.Session.Cycle().Step(), 0);
    QVERIFY(f.ETh->isEnabled());
    QVERIFY(f.ThB->isEnabled());
}

// A chip in thermostat mode does not answer at start, so the fields are empty:
// Thermostat brings it back and shows its thresholds, and writes nothing.
void tst_TMainFormDevice::unseenThresholdsAreShownNotWritten()
{
    const comvirt::ChipMemory chip{30, 20, 6};
    ports_->Chip(1).Memory() = chip;
    Start();
    TMainForm& f = *form_;
    boxes_.clear();
    f.Session.Cycle().SetStep(3);

    Give(f, Trigger::ThermostatButton);

    // The comparison takes in the status byte as well: it is still 6 at the end, so the chip
    // remains in thermostat mode with its own thresholds.
    QCOMPARE(ports_->Chip(1).Memory(), chip);
    QCOMPARE(Fields(), (QStringList{"30", "1EH", "20", "14H"}));
    // The question comes first and the notice second, since it isn't known until the chip has been
    // read that the user had not seen its values.
    QCOMPARE(boxes_.size(), 2);
    QCOMPARE(boxes_[0].text, ThermostatQuestion);
    QCOMPARE(boxes_[1].kind, Kind::Information);
    QCOMPARE(boxes_[1].caption, QStringLiteral("Information"));
    QCOMPARE(boxes_[1].text, ProgrammerSession::ThresholdsNowShownText);
    QCOMPARE(f.Session.Cycle().Step(), 0);
    QVERIFY(f.ThB->isEnabled());
}

void tst_TMainFormDevice::noChipReported_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("stepAfter");

    // Recall NVM restarts the cycle in every case; the mode commands only
    // when the chip answered.
    QTest::newRow("Recall NVM") << Trigger::RecallMenu << false << 0;
    QTest::newRow("Thermostat") << Trigger::ThermostatButton << true << 3;
    QTest::newRow("1-Wire") << Trigger::OneWireMenu << true << 3;
}

void tst_TMainFormDevice::noChipReported()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, asks);
    QFETCH(int, stepAfter);

    Start();
    TMainForm& f = *form_;
    // Puts a digit on the display by hand, so it can be seen that the failure blanks it.
    f.TEd1->setText(QStringLiteral("2"));
    // The chip disappears after a good start, so the fields are filled and enabled when the
    // command fails.
    ports_->Setup(1).chipPresent = false;
    const comvirt::ChipMemory before = ports_->Chip(1).Memory();
    f.Session.Cycle().SetStep(3);

    Give(f, trigger);

    QList<ShownBox> expected;
    if (asks)
        expected.append({Kind::Confirm, QStringLiteral("Confirm"), ThermostatQuestion, 0});
    expected.append({Kind::Error, QStringLiteral("Error"), NoDeviceOnCom1, 0});
    // The list was built with the Thermostat question. In this row the question comes first, so
    // the front entry is the one to change.
    if (trigger == Trigger::OneWireMenu)
        expected.front().text = OneWireQuestion;
    QCOMPARE(boxes_, expected);
    QCOMPARE(f.Session.Cycle().Step(), stepAfter);
    QCOMPARE(Fields(), (QStringList{"", "", "", ""}));
    QCOMPARE(Digits(), (QStringList{"", "-", "-"}));
    // The fields are emptied but stay enabled, as after any failed recall that follows a good one.
    QVERIFY(f.ETh->isEnabled());
    QCOMPARE(ports_->Chip(1).Memory(), before);
}

// The adapter is pulled while the 1-Wire question is open and measuring goes
// on behind it: the port's loss is said, and Yes then does nothing more.
void tst_TMainFormDevice::portPulledDuringTheQuestionEndsTheCommand()
{
    Start();
    TMainForm& f = *form_;
    // Measuring has to be running, since it is a tick of the cycle that discovers the loss. The
    // 1-Wire button stays enabled meanwhile.
    QTest::mouseClick(f.StartB, Qt::LeftButton);
    whileBoxOpen_ = [&] {
        ports_->Setup(1).adapterPresent = false;
        adapter_->lost = true;
        // This tick meets the missing adapter and brings up the second box while the question is
        // still open.
        f.Timer1Timer();
        // Forgets the traffic up to the loss, so the check below covers what happens after the
        // user's Yes.
        ports_->ClearTraffic();
    };
    f.WireB->click();

    QStringList texts;
    for (const ShownBox& box : boxes_)
        texts.append(box.text);
    QCOMPARE(texts, (QStringList{OneWireQuestion, QStringLiteral("Port COM1 is not available.")}));
    QVERIFY(!Sent({TrafficKind::Tx, TrafficKind::SetMode, TrafficKind::Purge}));
    // The tick has already given the port up, so the command finds none when the question returns.
    QCOMPARE(f.State.CurrentPort, 0);
}

void tst_TMainFormDevice::unappliedTextAndHowThermostatIsStarted_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<comvirt::ChipMemory>("chipAfter");
    QTest::addColumn<QString>("thShown");

    // Menus and mnemonics leave the field as it is; a click on the button
    // leaves the field first, and so applies it.
    QTest::newRow("menu by keyboard") << "Alt+U T" << comvirt::ChipMemory{25, 18, 6} << "25";
    QTest::newRow("menu entry") << "trigger" << comvirt::ChipMemory{25, 18, 6} << "25";
    QTest::newRow("mnemonic Alt+T") << "Alt+T" << comvirt::ChipMemory{25, 18, 6} << "25";
    // The click applies the 30 before the question comes up, so the chip receives it as its upper
    // threshold. In the other rows it stays at 25.
    QTest::newRow("mouse click") << "click" << comvirt::ChipMemory{30, 18, 6} << "30";
}

void tst_TMainFormDevice::unappliedTextAndHowThermostatIsStarted()
{
    QFETCH(QString, how);
    QFETCH(comvirt::ChipMemory, chipAfter);
    QFETCH(QString, thShown);

    Start();
    TMainForm& f = *form_;
    TypeOver(f.ETh, QStringLiteral("30"));

    if (how == "Alt+U T") {
        QTest::keyClick(f.ETh, Qt::Key_U, Qt::AltModifier);
        // Key events from QTest go to the widget they are given, so the T has to be sent to the
        // open menu and not to the field.
        QWidget* menu = QApplication::activePopupWidget();
        QCOMPARE(menu, static_cast<QWidget*>(f.MUtilites));
        QTest::keyClick(menu, Qt::Key_T);
    } else if (how == "trigger") {
        f.MThermo->trigger();
    } else if (how == "Alt+T") {
        QTest::keyClick(f.ETh, Qt::Key_T, Qt::AltModifier);
    } else {
        QTest::mouseClick(f.ThB, Qt::LeftButton);
    }

    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Confirm, QStringLiteral("Confirm"), ThermostatQuestion, 0}}));
    QCOMPARE(ports_->Chip(1).Memory(), chipAfter);
    // After the command the fields are filled again from the chip, so text that was not applied is
    // replaced by 25.
    QCOMPARE(f.ETh->text(), thShown);
}

void tst_TMainFormDevice::refusedFieldLeftByMouseDoesNotClick()
{
    Start();
    TMainForm& f = *form_;
    TypeOver(f.ETh, QStringLiteral("abc"));
    ports_->ClearTraffic();

    // Pressing the button takes the focus from the field, whose text is refused and which takes
    // the focus back. The release that follows must not finish a click, or the question would come
    // up as a second box.
    QTest::mouseClick(f.ThB, Qt::LeftButton);

    QCOMPARE(boxes_, (QList<ShownBox>{{Kind::Error, QStringLiteral("Error"), OutOfRange, 1}}));
    // The button must not be left drawn as pressed when its click is dropped.
    QVERIFY(!f.ThB->isDown());
    QVERIFY(f.ETh->hasFocus());
    QCOMPARE(f.ETh->text(), QStringLiteral("25"));
    QVERIFY(ports_->Traffic().empty());

    // The next click is a click again.
    QTest::mouseClick(f.ThB, Qt::LeftButton);
    // Two boxes in total: the field holds a valid 25 again, so leaving it adds no refusal and the
    // second box is the question.
    QCOMPARE(boxes_.size(), 2);
    QCOMPARE(boxes_.back().text, ThermostatQuestion);
}

QTEST_MAIN(tst_TMainFormDevice)
#include "tst_TMainFormDevice.moc"
