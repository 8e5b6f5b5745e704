#include "ProbeCommands.h"

#include "Tervalo_Main.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <cstdio>

namespace {
constexpr int StandardInput = 0;
constexpr int ReadChunk = 256;
}  // namespace

ProbeCommands::ProbeCommands(TMainForm& form, QObject* parent)
    : QObject(parent), form_(form), input_(new QSocketNotifier(StandardInput, QSocketNotifier::Read, this))
{
    connect(input_, &QSocketNotifier::activated, this, &ProbeCommands::ReadInput);
}

void ProbeCommands::Reply(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ProbeCommands::ReadInput()
{
    char buffer[ReadChunk];
    const ssize_t n = ::read(StandardInput, buffer, sizeof buffer);
    if (n <= 0) {
        // The test went away: leave as the user would.
        input_->setEnabled(false);
        form_.close();
        return;
    }
    pending_.append(buffer, static_cast<qsizetype>(n));
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end).trimmed();
        pending_.remove(0, end + 1);
        Run(line);
    }
}

void ProbeCommands::Run(const QByteArray& line)
{
    if (line == "ports") {
        QByteArray entries;
        for (int port = 1; port <= 4; ++port)
            entries += form_.PortEntry(port)->isEnabled() ? '1' : '0';
        Reply("ports " + entries + " current " + QByteArray::number(form_.State.CurrentPort));
    } else if (line == "caption") {
        Reply("caption " + form_.windowTitle().toUtf8());
    } else if (line.startsWith("open ")) {
        QAction* entry = form_.PortEntry(line.mid(5).toInt());
        if (entry != nullptr)
            entry->trigger();
        Reply(entry != nullptr ? "ok" : "no such port");
    } else if (line == "circuit" || line == "about") {
        Reply("ok");
        // From the event loop, so the reply goes out before the dialog runs.
        QTimer::singleShot(0, &form_, line == "circuit" ? &TMainForm::MCircuitClick : &TMainForm::MAboutClick);
    } else if (line == "menu") {
        // As when the user opens the Port menu.
        Q_EMIT form_.MPort->aboutToShow();
        Reply("ok");
    } else if (line == "start") {
        form_.MStart->trigger();
        Reply("ok");
    } else if (line == "reading") {
        const QString shown = form_.TEd0->text() + form_.TEd1->text() + form_.TEd2->text();
        Reply("reading " + shown.toUtf8() + " measuring " + (form_.StartB->isChecked() ? "1" : "0"));
    } else if (line == "close") {
        Reply("closing");
        QTimer::singleShot(0, &form_, &TMainForm::close);
    } else {
        Reply("unknown command");
    }
}
