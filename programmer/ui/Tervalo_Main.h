#pragma once

#include "FramePlacer.h"
#include "MainFormServices.h"
#include "MessageBoxes.h"
#include "ProgramSettings.h"
#include "ProgrammerSession.h"
#include "QtCycleTimers.h"
#include "SessionView.h"
#include "ThresholdFieldPair.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <optional>

class QAction;
class QChar;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QShowEvent;
class QTimer;

// The programmer's only window, a shell over its session. Controls and menu
// entries are public under their own names, so handlers of every part of the
// window and the tests reach them directly.
class TMainForm final : public QMainWindow, public SessionView {
    Q_OBJECT

public:
    explicit TMainForm(MainFormServices services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Client area below the menu bar.
    static constexpr int ClientWidth = 233;
    static constexpr int ClientHeight = 137;

    // The no-port state of the device controls; the caption becomes the
    // application title.
    void DisableDeviceControls() override;
    // Blanks the four fields and the reading, repainting them at once.
    void ClearReadings() override;
    // Reads the chip's thresholds and shows them; false when it did not answer.
    bool RecallNVM() { return Session.RecallNVM(); }

    // Closes whatever port is open, then opens port n (none for 0) and looks
    // for the chip there.
    void OpenPort(int n) { Session.OpenPort(n); }

    // Handlers.
    void FormShow();
    bool FormClose();  // false: the window stays open
    void MCOM1Click(QAction* sender);
    void MClosePortClick();
    void MExitClick();
    void MCircuitClick();
    void MAboutClick();
    // Another copy (or this one) took or released a port.
    void AppMessage();
    void StartBClick();
    void MStartClick();
    void Timer1Timer();
    // The pause after a logged reading is over.
    void PauseTimerTimer();
    // Readings waiting for the log are tried again between ticks.
    void LogRetryTimerTimer();
    // Leaving a threshold field applies it; its pair watches for that.
    void EThExit() { thPair_->Exit(ETh); }
    void ETlExit() { tlPair_->Exit(ETl); }
    void EUsr1Exit() { thPair_->Exit(EUsr1); }
    void EUsr2Exit() { tlPair_->Exit(EUsr2); }
    // Enter applies the field, Escape shows the stored value again; true when
    // the key was used up.
    bool EThKeyPress(QChar key) { return thPair_->KeyPress(ETh, key); }
    bool ETlKeyPress(QChar key) { return tlPair_->KeyPress(ETl, key); }
    bool EUsr1KeyPress(QChar key) { return thPair_->KeyPress(EUsr1, key); }
    bool EUsr2KeyPress(QChar key) { return tlPair_->KeyPress(EUsr2, key); }
    void MRecallClick();
    void ThBClick();
    void M1WireClick();

    // Menu entry of port 1..4.
    QAction* PortEntry(int port) const;

    QFrame* Panel1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* ETh = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* EUsr1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* ETl = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* EUsr2 = nullptr;
    QPushButton* WireB = nullptr;
    QPushButton* ThB = nullptr;
    QPushButton* StartB = nullptr;
    QPushButton* ExitB = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* TEd0 = nullptr;
    QLabel* TEd1 = nullptr;
    QLabel* TEd2 = nullptr;
    QLabel* Label4 = nullptr;
    QTimer* Timer1 = nullptr;
    // Single-shot: holds the ticks after a logged reading.
    QTimer* PauseTimer = nullptr;
    // Runs as long as the window: the session decides whether anything is due.
    QTimer* LogRetryTimer = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* MPort = nullptr;
    QAction* MCOM1 = nullptr;
    QAction* MCOM2 = nullptr;
    QAction* MCOM3 = nullptr;
    QAction* MCOM4 = nullptr;
    QAction* MClosePort = nullptr;
    QAction* MExit = nullptr;
    QMenu* MUtilites = nullptr;
    QAction* MRecall = nullptr;
    QAction* MStart = nullptr;
    QAction* M1Wire = nullptr;
    QAction* MThermo = nullptr;
    QMenu* MHelp = nullptr;
    QAction* MCircuit = nullptr;
    QAction* MAbout = nullptr;

private:
    QtCycleTimers CycleTimers;

public:
    ProgrammerSession Session;
    ProgrammerState& State;
    // Where the settings file is, and the window's place and port in it.
    ProgramSettings Settings;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Mnemonics and presses of the buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the session shows through the window.
    void SetPortAvailable(int port, bool available) override;
    void MarkPort(int port) override;
    void ShowPortOpened(int port) override;
    void ShowThresholds(uint8_t th, uint8_t tl) override;
    void BusWorkStarted() override;
    void BusWorkEnded() override;
    bool Confirm(const QString& question) override { return MessageBoxes::Confirm(this, question); }
    void Error(const QString& text, const QString& detail) override { MessageBoxes::Error(this, text, detail); }
    void Information(const QString& text) override { MessageBoxes::Information(this, text); }

    void BuildControls();
    void BuildMenu();
    void ConnectHandlers();

    void LoadSettings();

    // Puts a tick's reading on screen and reports its error.
    void ShowTick(const CycleTickResult& result);

    static QString ApplicationTitle();

    MainFormServices services_;
    std::optional<ThresholdFieldPair> thPair_;
    std::optional<ThresholdFieldPair> tlPair_;
    bool shown_ = false;
    bool busy_ = false;
    // The saved position is the frame's, which the window manager makes known
    // only after the window shows.
    FramePlacer framePlacer_{*this};
    // A refused field left by a mouse press: that press must not go on to
    // click the button it landed on.
    bool dropNextPress_ = false;
};
