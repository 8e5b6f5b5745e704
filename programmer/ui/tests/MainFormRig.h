#pragma once

#include "CountingAlert.h"
#include "FakeClock.h"
#include "MainFormServices.h"
#include "MessageBoxes.h"
#include "RecordingNotifier.h"
#include "Tervalo_Main.h"
#include "VirtualComPort.h"
#include "VirtualSerialAdapter.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

// The main window over a fake clock and the emulated ports, with the desktop's
// services recorded, in a fresh program folder for every test. The test sets
// its own message box responder; the rig takes it away again.
class MainFormRig {
protected:
    // False when the program folder could not be made.
    bool SetUpRig()
    {
        exeDir_ = std::make_unique<QTemporaryDir>();
        exeDirPath_ = exeDir_->path().toStdString() + "/";
        clock_ = std::make_unique<FakeClock>();
        ports_ = std::make_unique<comvirt::VirtualComPort>([this] { return clock_->Now(); });
        adapter_ = std::make_unique<VirtualSerialAdapter>(*ports_);
        notifier_ = std::make_unique<RecordingNotifier>();
        alert_ = std::make_unique<CountingAlert>();
        return exeDir_->isValid();
    }

    // An empty log in a folder of its own (the window's log folder once the
    // test says so) and saved settings on COM1; false when either could not
    // be made.
    bool SetUpLogOnCom1()
    {
        logDir_ = std::make_unique<QTemporaryDir>();
        QFile log(LogPath());
        QFile ini(exeDir_->filePath(QStringLiteral("Tervalo.INI")));
        return logDir_->isValid() && log.open(QIODevice::WriteOnly) && ini.open(QIODevice::WriteOnly)
               && ini.write("[General]\nCOM port=1\n") > 0;
    }
    QString LogPath() const { return logDir_->filePath(QString::fromUtf8("История.txt")); }
    QByteArray LogBytes() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // The window goes before the adapter and ports it holds.
    void TearDownRig()
    {
        form_.reset();
        MessageBoxes::SetResponder({});
        adapter_.reset();
        ports_.reset();
    }

    MainFormServices Services() const { return {*adapter_, *clock_, *alert_, *notifier_, exeDirPath_}; }

    void ShowForm(const MainFormServices& services)
    {
        form_ = std::make_unique<TMainForm>(services);
        form_->show();
    }

    std::unique_ptr<QTemporaryDir> exeDir_;
    std::string exeDirPath_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<comvirt::VirtualComPort> ports_;
    std::unique_ptr<VirtualSerialAdapter> adapter_;
    std::unique_ptr<RecordingNotifier> notifier_;
    std::unique_ptr<CountingAlert> alert_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<QTemporaryDir> logDir_;
};
