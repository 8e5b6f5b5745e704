#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// Tells a program with a Qt event loop when to look at a log again: when the
// file system reports a change to the log or its folder or, failing that, at
// a slow poll. It reads nothing itself; connect Changed to a LogFollower's
// (or a LogTail's) ReadNew:
//
//   LogWatch watch(path);
//   QObject::connect(&watch, &LogWatch::Changed, [&] { Forward(follower.ReadNew()); });
//   watch.Start();
//
// A log replaced by another file drops out of the file system's watch: it is
// asked for again at each look, and its folder tells when it comes back.
class LogWatch : public QObject {
    Q_OBJECT

public:
    // Slow enough to cost nothing; a change the file system did not report
    // shows within it, well inside the logger's 10.5 s cycle.
    static constexpr std::chrono::milliseconds PollInterval{2000};

    explicit LogWatch(QString fileName, QObject* parent = nullptr);

    // Watches from now on; call after the first read.
    void Start();
    const QString& FileName() const { return fileName_; }

signals:
    // The log may have changed: read what it gained.
    void Changed();

private:
    void Watch();
    void Look();

    QString fileName_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
};
