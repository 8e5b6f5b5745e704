#include "Tervalo_Main.h"

#include "AboutBox.h"
#include "ByteDisplay.h"
#include "MessageBoxes.h"
#include "PortName.h"
#include "Tervalo_Sch.h"
#include "WindowFonts.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <array>
#include <initializer_list>
#include <utility>

namespace {

constexpr int DigitWidth = 16;

QLabel* AutoSizedLabel(QWidget* parent, const QString& text, int left, int top, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

void SetEnabled(std::initializer_list<QAction*> actions, bool enabled)
{
    for (QAction* a : actions)
        a->setEnabled(enabled);
}

ProgrammerSession::Services SessionServices(const MainFormServices& services, CycleTimers& timers)
{
    return {services.adapter, services.clock, services.notifier, timers, TemperatureLog::PathIn(services.logDir),
            services.now};
}

}  // namespace

TMainForm::TMainForm(MainFormServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Timer1(new QTimer(this)),
      PauseTimer(new QTimer(this)),
      LogRetryTimer(new QTimer(this)),
      CycleTimers(*Timer1, *PauseTimer),
      Session(SessionServices(services, CycleTimers), *this),
      State(Session.State()),
      Settings(services.exeDir, services.userConfigDir, ApplicationTitle().toStdString()),
      services_(std::move(services))
{
    setWindowTitle(ApplicationTitle());
    BuildControls();
    BuildMenu();
    thPair_.emplace(ETh, EUsr1, State.TH, services_.alert, this);
    tlPair_.emplace(ETl, EUsr2, State.TL, services_.alert, this);
    ConnectHandlers();
    LogRetryTimer->start(static_cast<int>(ProgrammerSession::LogRetryIntervalMs));
    // Fixed size: the client area plus whatever height the menu bar takes.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ExitB->setFocus();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    const QFont textFont = WindowFonts::SansSerif(WindowFonts::TextPixelSize);
    client->setFont(textFont);
    setCentralWidget(client);

    Panel1 = new QFrame(client);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 0, ClientWidth, 2);

    Label7 = AutoSizedLabel(client, QStringLiteral("TH:"), 8, 12, textFont);
    ETh = new QLineEdit(QStringLiteral("22"), client);
    ETh->setGeometry(32, 8, 41, 21);
    ETh->setToolTip(QStringLiteral("Output goes high at this point"));
    Label10 = AutoSizedLabel(client, QStringLiteral("\u00B0C"), 79, 12, textFont);
    WindowFonts::SetTextColor(Label10, Qt::black);
    EUsr1 = new QLineEdit(QStringLiteral("FFH"), client);
    EUsr1->setGeometry(104, 8, 41, 21);
    EUsr1->setToolTip(QStringLiteral("Hexadecimal value"));

    Label8 = AutoSizedLabel(client, QStringLiteral("TL:"), 8, 44, textFont);
    ETl = new QLineEdit(QStringLiteral("20"), client);
    ETl->setGeometry(32, 40, 41, 21);
    ETl->setToolTip(QStringLiteral("Output goes low at this point"));
    Label11 = AutoSizedLabel(client, QStringLiteral("\u00B0C"), 78, 44, textFont);
    WindowFonts::SetTextColor(Label11, Qt::black);
    EUsr2 = new QLineEdit(QStringLiteral("FFH"), client);
    EUsr2->setGeometry(104, 40, 41, 21);
    EUsr2->setToolTip(QStringLiteral("Hexadecimal value"));
    SetEnabled({ETh, ETl, EUsr1, EUsr2}, false);

    WireB = new QPushButton(QStringLiteral("1-&Wire"), client);
    WireB->setGeometry(160, 6, 65, 25);
    WireB->setToolTip(QStringLiteral("Returns thermometer to 1-Wire mode"));
    ThB = new QPushButton(QStringLiteral("&Thermostat"), client);
    ThB->setGeometry(160, 38, 65, 25);
    ThB->setToolTip(QStringLiteral("Puts thermometer into thermostat mode"));

    // A toggle that never takes the focus. Its "&S" is only drawn: Alt+S
    // belongs to the menu's Start Conv., which toggles this button too.
    StartB = new QPushButton(QStringLiteral("&Start"), client);
    StartB->setGeometry(160, 72, 64, 25);
    StartB->setToolTip(QStringLiteral("Start conversion"));
    StartB->setCheckable(true);
    StartB->setFocusPolicy(Qt::NoFocus);
    StartB->setShortcut(QKeySequence());

    ExitB = new QPushButton(QStringLiteral("E&xit"), client);
    ExitB->setGeometry(160, 104, 65, 25);
    ExitB->setToolTip(QStringLiteral("Exit"));

    for (QPushButton* button : {WireB, ThB, StartB, ExitB})
        WindowFonts::FitCaption(button);

    Panel3 = new QFrame(client);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setGeometry(32, 74, 113, 55);

    Panel2 = new QFrame(Panel3);
    Panel2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel2->setGeometry(16, 8, 73, 39);
    Panel2->setToolTip(QStringLiteral("Actual temperature"));
    WindowFonts::SetWhiteBackground(Panel2);

    const QFont digitFont = WindowFonts::DigitFont(DigitWidth);
    const std::array<std::pair<QLabel**, int>, 3> digits = {{{&TEd0, 8}, {&TEd1, 26}, {&TEd2, 44}}};
    for (const auto& [label, left] : digits) {
        *label = new QLabel(Panel2);
        (*label)->setGeometry(left, 2, DigitWidth, 32);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setFont(digitFont);
        WindowFonts::SetTextColor(*label, WindowFonts::DigitColor);
        WindowFonts::SetWhiteBackground(*label);
    }

    Label4 = AutoSizedLabel(Panel3, QStringLiteral("\u00B0C"), 93, 9,
                            WindowFonts::SansSerif(WindowFonts::UnitPixelSize, true));
    WindowFonts::SetTextColor(Label4, WindowFonts::UnitColor);

    Timer1->setInterval(static_cast<int>(MeasurementCycle::TickIntervalMs));

    // Controls carry their names, so tests and accessibility tools find them.
    const std::initializer_list<std::pair<QWidget*, const char*>> names = {
        {Panel1, "Panel1"}, {Label7, "Label7"}, {ETh, "ETh"},         {Label10, "Label10"}, {EUsr1, "EUsr1"},
        {Label8, "Label8"}, {ETl, "ETl"},       {Label11, "Label11"}, {EUsr2, "EUsr2"},     {WireB, "WireB"},
        {ThB, "ThB"},       {StartB, "StartB"}, {ExitB, "ExitB"},     {Panel3, "Panel3"},   {Panel2, "Panel2"},
        {TEd0, "TEd0"},     {TEd1, "TEd1"},     {TEd2, "TEd2"},       {Label4, "Label4"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    PauseTimer->setObjectName(QStringLiteral("PauseTimer"));
    LogRetryTimer->setObjectName(QStringLiteral("LogRetryTimer"));

    setTabOrder(ETh, ETl);
    setTabOrder(ETl, EUsr1);
    setTabOrder(EUsr1, EUsr2);
    setTabOrder(EUsr2, WireB);
    setTabOrder(WireB, ThB);
    setTabOrder(ThB, ExitB);
}

void TMainForm::BuildMenu()
{
    MainMenu1 = menuBar();

    MPort = MainMenu1->addMenu(QStringLiteral("&Port"));
    MCOM1 = MPort->addAction(QStringLiteral("COM&1"));
    MCOM2 = MPort->addAction(QStringLiteral("COM&2"));
    MCOM3 = MPort->addAction(QStringLiteral("COM&3"));
    MCOM4 = MPort->addAction(QStringLiteral("COM&4"));
    for (QAction* entry : {MCOM1, MCOM2, MCOM3, MCOM4}) {
        entry->setCheckable(true);
        entry->setEnabled(false);
    }
    MPort->addSeparator();
    MClosePort = MPort->addAction(QStringLiteral("&Close Port"));
    MClosePort->setEnabled(false);
    MPort->addSeparator();
    MExit = MPort->addAction(QStringLiteral("E&xit"));

    MUtilites = MainMenu1->addMenu(QStringLiteral("&Utilites"));
    MRecall = MUtilites->addAction(QStringLiteral("&Recall NVM"));
    MRecall->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    MUtilites->addSeparator();
    MStart = MUtilites->addAction(QStringLiteral("&Start Conv."));
    MStart->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    MStart->setCheckable(true);
    MUtilites->addSeparator();
    M1Wire = MUtilites->addAction(QStringLiteral("1-&Wire"));
    MThermo = MUtilites->addAction(QStringLiteral("&Thermostat"));
    SetEnabled({MRecall, MStart, M1Wire, MThermo}, false);

    MHelp = MainMenu1->addMenu(QStringLiteral("&Help"));
    MCircuit = MHelp->addAction(QStringLiteral("&Circuit"));
    MHelp->addSeparator();
    MAbout = MHelp->addAction(QStringLiteral("&About..."));
}

void TMainForm::ConnectHandlers()
{
    for (QAction* entry : {MCOM1, MCOM2, MCOM3, MCOM4})
        connect(entry, &QAction::triggered, this, [this, entry] { MCOM1Click(entry); });
    // Ports plugged in, mapped or freed (a copy that crashed sends no notice)
    // since the last check are offered when the menu opens.
    connect(MPort, &QMenu::aboutToShow, this, &TMainForm::AppMessage);
    connect(MClosePort, &QAction::triggered, this, &TMainForm::MClosePortClick);
    connect(MExit, &QAction::triggered, this, &TMainForm::MExitClick);
    connect(ExitB, &QPushButton::clicked, this, &TMainForm::MExitClick);
    connect(MCircuit, &QAction::triggered, this, &TMainForm::MCircuitClick);
    connect(MAbout, &QAction::triggered, this, &TMainForm::MAboutClick);

    connect(StartB, &QPushButton::clicked, this, &TMainForm::StartBClick);
    connect(MStart, &QAction::triggered, this, &TMainForm::MStartClick);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(PauseTimer, &QTimer::timeout, this, &TMainForm::PauseTimerTimer);
    connect(LogRetryTimer, &QTimer::timeout, this, &TMainForm::LogRetryTimerTimer);

    connect(MRecall, &QAction::triggered, this, &TMainForm::MRecallClick);
    connect(ThB, &QPushButton::clicked, this, &TMainForm::ThBClick);
    connect(MThermo, &QAction::triggered, this, &TMainForm::ThBClick);
    connect(WireB, &QPushButton::clicked, this, &TMainForm::M1WireClick);
    connect(M1Wire, &QAction::triggered, this, &TMainForm::M1WireClick);

    // A refused threshold field left by a mouse press drops that press.
    for (ThresholdFieldPair* pair : {&*thPair_, &*tlPair_}) {
        connect(pair, &ThresholdFieldPair::PressRefused, this, [this] {
            dropNextPress_ = true;
            QTimer::singleShot(0, this, [this] { dropNextPress_ = false; });
        });
    }
    // Mnemonics and presses of the buttons that take the focus.
    for (QPushButton* button : {WireB, ThB, ExitB})
        button->installEventFilter(this);
}

QString TMainForm::ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

QAction* TMainForm::PortEntry(int port) const
{
    const std::array<QAction*, PortName::LastPort> entries = {MCOM1, MCOM2, MCOM3, MCOM4};
    return PortName::IsPort(port) ? entries[static_cast<std::size_t>(port - PortName::FirstPort)] : nullptr;
}

void TMainForm::DisableDeviceControls()
{
    // The pause timer too, or a pending pause would restart the ticks.
    Session.StopMeasuring();
    StartB->setChecked(false);
    SetEnabled({StartB, WireB, ThB, EUsr1, EUsr2, ETh, ETl}, false);
    SetEnabled({MClosePort, MRecall, MStart, M1Wire, MThermo}, false);
    setWindowTitle(ApplicationTitle());
}

void TMainForm::ClearReadings()
{
    // Repainted at once: the bus work that usually follows blocks the thread.
    for (QLineEdit* edit : {EUsr1, EUsr2, ETh, ETl}) {
        edit->clear();
        edit->repaint();
    }
    TEd0->clear();
    TEd1->setText(QStringLiteral("-"));
    TEd2->setText(QStringLiteral("-"));
    Panel3->repaint();
}

void TMainForm::SetPortAvailable(int port, bool available)
{
    PortEntry(port)->setEnabled(available);
}

void TMainForm::MarkPort(int port)
{
    for (int entry = PortName::FirstPort; entry <= PortName::LastPort; ++entry)
        PortEntry(entry)->setChecked(entry == port);
}

void TMainForm::ShowPortOpened(int port)
{
    MClosePort->setEnabled(true);
    setWindowTitle(ApplicationTitle() + QStringLiteral(" on ") + QString::fromStdString(PortName::Of(port)));
    SetEnabled({MRecall, MStart, M1Wire, MThermo}, true);
    SetEnabled({StartB, WireB, ThB}, true);
}

void TMainForm::ShowThresholds(uint8_t th, uint8_t tl)
{
    EUsr1->setText(ByteDisplay::Hex(th));
    EUsr2->setText(ByteDisplay::Hex(tl));
    ETh->setText(ByteDisplay::Decimal(th));
    ETl->setText(ByteDisplay::Decimal(tl));
    SetEnabled({EUsr1, EUsr2, ETh, ETl, WireB, ThB}, true);
    SetEnabled({M1Wire, MThermo}, true);
}

void TMainForm::BusWorkStarted()
{
    // Where a box was is painted now: the bus work blocks the thread.
    repaint();
    if (!std::exchange(busy_, true))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainForm::BusWorkEnded()
{
    if (std::exchange(busy_, false))
        QGuiApplication::restoreOverrideCursor();
}

void TMainForm::LoadSettings()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    framePlacer_.Place(Settings.Load(frameGeometry().size(), screens));
}

void TMainForm::FormShow()
{
    Settings.Locate();
    Session.ListenForPortChanges();
    setWindowTitle(ApplicationTitle());
    LoadSettings();
    Session.StartUp(Settings.SavedPort());
}

bool TMainForm::FormClose()
{
    bool closed = false;
    MessageBoxes::Guard(this, [&] {
        Session.StopMeasuring();
        // A failed save is shown and the window stays, port and all.
        Settings.SaveAtClose(pos(), Session.PortToRemember());
        // Readings already taken go into the log, or the user learns how
        // many did not.
        const ProgrammerSession::LogReport lost = Session.WriteLogAtExit();
        Session.Shutdown();
        if (!lost.text.isEmpty())
            MessageBoxes::StandardError(this, lost.text, lost.detail);
        closed = true;
    });
    return closed;
}

void TMainForm::MCOM1Click(QAction* sender)
{
    MessageBoxes::Guard(
        this, [&] { Session.ChoosePort(PortName::OfMenuEntry(static_cast<int>(MPort->actions().indexOf(sender)))); });
}

void TMainForm::MClosePortClick()
{
    MessageBoxes::Guard(this, [&] { Session.ClosePort(); });
}

void TMainForm::MExitClick()
{
    close();
}

void TMainForm::MCircuitClick()
{
    MessageBoxes::Guard(this, [&] {
        TSchForm dialog(this);
        dialog.exec();
    });
}

void TMainForm::MAboutClick()
{
    MessageBoxes::Guard(this, [&] {
        AboutBox box(this);
        box.exec();
    });
}

void TMainForm::AppMessage()
{
    MessageBoxes::Guard(this, [&] { Session.PortsChanged(); });
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once, when the window first comes up; a restore from the task bar is
    // a show event too.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    MessageBoxes::Guard(this, [&] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    event->setAccepted(FormClose());
}

void TMainForm::StartBClick()
{
    MessageBoxes::Guard(this, [&] {
        StartB->repaint();
        // Another logger writing the log refuses Start (said by the session):
        // the button comes back up.
        bool down = StartB->isChecked();
        if (down && !Session.StartMeasuring()) {
            down = false;
            StartB->setChecked(false);
        } else if (!down) {
            Session.StopMeasuring();
        }
        MStart->setChecked(down);
        // Thermostat programming is not offered while measuring; 1-Wire is.
        ThB->setEnabled(!down);
        MThermo->setEnabled(!down);
    });
}

void TMainForm::MStartClick()
{
    MessageBoxes::Guard(this, [&] {
        StartB->toggle();
        StartBClick();
    });
}

void TMainForm::Timer1Timer()
{
    MessageBoxes::Guard(this, [&] { ShowTick(Session.Tick()); });
}

void TMainForm::PauseTimerTimer()
{
    MessageBoxes::Guard(this, [&] { ShowTick(Session.PauseEnded()); });
}

void TMainForm::LogRetryTimerTimer()
{
    MessageBoxes::Guard(this, [&] {
        const ProgrammerSession::LogReport report = Session.RetryLog();
        if (!report.text.isEmpty())
            MessageBoxes::StandardError(this, report.text, report.detail);
    });
}

void TMainForm::ShowTick(const CycleTickResult& result)
{
    if (result.display) {
        TEd0->setText(result.display->sign);
        TEd1->setText(result.display->tens);
        TEd2->setText(result.display->units);
        Panel3->repaint();
    }
    if (!result.error.isEmpty()) {
        // The ticks go on behind the box; the scheduler keeps any further
        // failure from opening a second one meanwhile.
        MessageBoxes::StandardError(this, result.error, result.errorDetail);
        Session.ErrorReportClosed();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr) {
        // A mnemonic clicks the button without taking the focus, so a field
        // being edited is not left, and text typed there is not applied.
        if (event->type() == QEvent::Shortcut) {
            button->click();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && std::exchange(dropNextPress_, false))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MRecallClick()
{
    MessageBoxes::Guard(this, [&] { Session.Recall(); });
}

void TMainForm::ThBClick()
{
    MessageBoxes::Guard(this, [&] { Session.Thermostat(); });
}

void TMainForm::M1WireClick()
{
    MessageBoxes::Guard(this, [&] { Session.OneWire(); });
}
