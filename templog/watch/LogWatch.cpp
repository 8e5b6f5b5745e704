/*
 * Both file system signals and the timer lead to Look, which renews the watches before it emits
 * Changed, so a file put in place is watched before the program reads it.
 */
#include "LogWatch.h"

#include <QFileInfo>

#include <utility>

LogWatch::LogWatch(QString fileName, QObject* parent) : QObject(parent), fileName_(std::move(fileName))
{
    poll_.setInterval(PollInterval);
    connect(&poll_, &QTimer::timeout, this, &LogWatch::Look);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogWatch::Look);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LogWatch::Look);
}

void LogWatch::Start()
{
    Watch();
    poll_.start();
}

void LogWatch::Look()
{
    Watch();
    emit Changed();
}

void LogWatch::Watch()
{
    // A missing file cannot be added, so it waits for a later look.
    if (!watcher_.files().contains(fileName_) && QFileInfo::exists(fileName_)) {
        watcher_.addPath(fileName_);
    }
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
}
