#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;
class TMainForm;

// Line commands on standard input, answered on standard output, so a test
// can watch and steer a running copy of the program:
//   ports        -> "ports <COM1..COM4 enabled as 1/0> current <n>"
//   caption      -> "caption <window title>"
//   open <n>     -> chooses entry COM<n> of the Port menu, then "ok"
//   circuit      -> "ok", then opens the circuit dialog
//   about        -> "ok", then opens the About box
//   close        -> "closing", then closes the window as the user would
//   start        -> chooses Start Conv. of the Utilites menu, then "ok"
//   reading      -> "reading <TEd0 TEd1 TEd2 joined> measuring <StartB down as 1/0>"
// Message boxes are reported by the probe's main as "box <caption>: <text>".
class ProbeCommands final : public QObject {
    Q_OBJECT

public:
    explicit ProbeCommands(TMainForm& form, QObject* parent = nullptr);

private:
    void ReadInput();
    void Run(const QByteArray& line);
    static void Reply(const QByteArray& text);

    TMainForm& form_;
    QSocketNotifier* input_;
    QByteArray pending_;
};
