#pragma once

#include "SessionView.h"

#include <QString>
#include <QStringList>

#include <vector>

class TerminalConfirmation;

// The session's front end on a terminal. There are no controls to switch:
// what the session shows is kept for the command, which prints the outcome
// once the session is done, and the questions go to the confirmation.
class TerminalView final : public SessionView {
public:
    struct Message {
        enum class Kind { Error, Information };
        Kind kind;
        QString text;
        QString detail;  // a second line, empty for none
    };

    explicit TerminalView(TerminalConfirmation& confirmation);

    void DisableDeviceControls() override {}
    void ClearReadings() override {}
    void SetPortAvailable(int, bool) override {}
    void MarkPort(int) override {}
    void ShowPortOpened(int) override {}
    void ShowThresholds(uint8_t, uint8_t) override {}
    void BusWorkStarted() override {}
    void BusWorkEnded() override {}

    // A question answered yes once is not asked again in the same run: a
    // command that has to repeat the window's step (Thermostat on a chip
    // whose thresholds were not shown yet) asks only once.
    bool Confirm(const QString& question) override;
    void Error(const QString& text, const QString& detail) override;
    void Information(const QString& text) override;

    // What was shown since the last call, oldest first.
    std::vector<Message> TakeMessages();
    // A question was answered no.
    bool Declined() const { return declined_; }

private:
    TerminalConfirmation& confirmation_;
    std::vector<Message> messages_;
    QStringList confirmed_;
    bool declined_ = false;
};
