#pragma once

#include "MainFormServices.h"
#include "OneWireLink.h"
#include "ProgrammerState.h"
#include "ThermometerChip.h"

#include <QMainWindow>
#include <QString>

#include <array>

class QAction;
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

    // The injected services, for the handlers of the other parts of the window.
    SerialAdapter& Adapter() const { return services_.adapter; }
    Clock& ClockSource() const { return services_.clock; }
    AlertSound& Alert() const { return services_.alert; }

    // Menu entry of port 1..4.
    QAction* PortEntry(int port) const;
    // The settings file: the application title and ".INI" in ExeDir.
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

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

    static QString ApplicationTitle();

    MainFormServices services_;
    bool shown_ = false;
};
