#pragma once

#include "SessionView.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// A front end that writes down what the session shows, as one line per call,
// and answers confirmations as the test says.
class RecordingView final : public SessionView {
public:
    void DisableDeviceControls() override { Note(QStringLiteral("disable")); }
    void ClearReadings() override { Note(QStringLiteral("clear")); }
    void SetPortAvailable(int port, bool available) override
    {
        Note(QStringLiteral("port %1 %2").arg(port).arg(available ? "free" : "busy"));
    }
    void MarkPort(int port) override { Note(QStringLiteral("mark %1").arg(port)); }
    void ShowPortOpened(int port) override { Note(QStringLiteral("opened %1").arg(port)); }
    void ShowThresholds(uint8_t th, uint8_t tl) override
    {
        Note(QStringLiteral("thresholds %1 %2").arg(static_cast<int8_t>(th)).arg(static_cast<int8_t>(tl)));
    }
    void BusWorkStarted() override
    {
        ++busyDepth;
        Note(QStringLiteral("busy"));
    }
    void BusWorkEnded() override
    {
        --busyDepth;
        Note(QStringLiteral("idle"));
    }
    bool Confirm(const QString& question) override
    {
        Note(QStringLiteral("confirm ") + question);
        if (whileAsking)
            whileAsking();
        return answerYes;
    }
    void Error(const QString& text, const QString& detail) override
    {
        // A box over the hourglass would be a fault of the session's.
        Note(QStringLiteral("error ") + text + (busyDepth > 0 ? QStringLiteral(" (busy)") : QString()));
        lastErrorDetail = detail;
    }
    void Information(const QString& text) override { Note(QStringLiteral("information ") + text); }

    // The calls made since the last Take, and a fresh start.
    QStringList Take()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
    // The calls that begin with prefix, since the last Take.
    QStringList Filtered(const QString& prefix) const { return calls.filter(QRegularExpression("^" + prefix)); }

    bool answerYes = true;
    // What happens behind an open question (the ticks go on under a box).
    std::function<void()> whileAsking;
    int busyDepth = 0;
    QString lastErrorDetail;
    QStringList calls;

private:
    void Note(const QString& call) { calls.append(call); }
};
