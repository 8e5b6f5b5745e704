#pragma once

#include "CycleScheduler.h"
#include "MainFormServices.h"
#include "MeasurementCycle.h"
#include "OneWireLink.h"
#include "ProgrammerState.h"
#include "QtCycleTimers.h"
#include "TemperatureLog.h"
#include "ThermometerChip.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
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

// The programmer's only window. Controls and menu entries are public under
// their own names, so handlers of every part of the window and the tests
// reach them directly.
class TMainForm final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(MainFormServices services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Interval of the measurement timer.
    static constexpr int Timer1IntervalMs = 300;

    // Client area below the menu bar.
    static constexpr int ClientWidth = 233;
    static constexpr int ClientHeight = 137;

    // The no-port state of the device controls; the caption becomes the
    // application title.
    void DisableDeviceControls();
    // Blanks the four fields and the reading, repainting them at once.
    void ClearReadings();
    // Reads the chip's thresholds and shows them; false when it did not answer.
    bool RecallNVM();

    // Closes whatever port is open, then opens port n (none for 0) and looks
    // for the chip there.
    void OpenPort(int n);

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
    // Leaving a threshold field applies it.
    void EThExit();
    void ETlExit();
    void EUsr1Exit();
    void EUsr2Exit();
    // Enter applies the field, Escape shows the stored value again; true when
    // the key was used up.
    bool EThKeyPress(QChar key);
    bool ETlKeyPress(QChar key);
    bool EUsr1KeyPress(QChar key);
    bool EUsr2KeyPress(QChar key);
    void MRecallClick();
    void ThBClick();
    void M1WireClick();

    // The injected services, for the handlers of the other parts of the window.
    SerialAdapter& Adapter() const { return services_.adapter; }
    Clock& ClockSource() const { return services_.clock; }
    AlertSound& Alert() const { return services_.alert; }

    // Menu entry of port 1..4.
    QAction* PortEntry(int port) const;
    // The settings file: the application title and ".INI" in ExeDir, or in
    // the user's configuration folder when ExeDir cannot take it.
    std::string SettingsPath() const;

    ProgrammerState State;
    OneWireLink Link;
    ThermometerChip Chip;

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

    TemperatureLog Log;
    MeasurementCycle Cycle;
    QtCycleTimers CycleTimers;
    CycleScheduler Scheduler;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Focus and keys of the threshold fields, mnemonics and presses of the
    // buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void ConnectHandlers();

    void LoadSettings();
    void SaveSettings();
    // Tells every copy, this one included, that a port may have changed hands.
    void PostComChange();
    void UncheckPortEntries();
    void ShowPortChecks();
    // Enables the entries of ports 1..4, except the one held here, that
    // another program does not hold.
    void EnableFreePorts(int except);

    // One threshold field with its partner showing the same byte.
    struct ThresholdField {
        QLineEdit* edit;
        QLineEdit* partner;
        uint8_t* byte;
        bool hex;
    };
    ThresholdField FieldOf(QLineEdit* edit);
    void ApplyField(const ThresholdField& field);
    bool FieldKeyPress(const ThresholdField& field, QChar key);
    // The field's exit handler, when focus leaves it for another control of
    // the window; true when a refused entry took the focus back.
    bool LeaveField(QLineEdit* edit, Qt::FocusReason reason);
    // The field's key handler; true when the key was used up.
    bool KeyInField(QLineEdit* edit, QChar key);

    // Puts a tick's reading on screen and reports its error.
    void ShowTick(const CycleTickResult& result);
    // Thermostat and 1-Wire: confirmation, mode recovery, the write, the
    // read-back.
    void RunModeCommand(const QString& question, void (ThermometerChip::*write)());
    QString DeviceNotFoundText() const;

    static QString ApplicationTitle();

    MainFormServices services_;
    std::string settingsPath_;
    bool shown_ = false;
    // Where the frame must go once the window manager has framed the window;
    // looked for every FramePlacementPollMs, FramePlacementChecks times at most.
    void PlaceFrame();
    static constexpr int FramePlacementPollMs = 20;
    static constexpr int FramePlacementChecks = 150;
    QTimer* FramePlacementTimer = nullptr;
    std::optional<QPoint> framePlacement_;
    int framePlacementChecks_ = 0;
    // A refused field left by a mouse press: that press must not go on to
    // click the button it landed on.
    bool dropNextPress_ = false;
};
