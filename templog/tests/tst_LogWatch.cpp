#include "LogWatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The watch wakes its program when the log is appended to, when it is
// replaced (the new file is watched from then on), and when it comes back
// after it was gone.
class tst_LogWatch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("log.txt"));
    }

    void changesOfTheLogOrItsFolderWakeIt()
    {
        QFETCH(QString, change);
        Write(QFile::WriteOnly, "14.03.2005 12:30:05 23\r\n");
        LogWatch watch(path_);
        QSignalSpy changed(&watch, &LogWatch::Changed);
        watch.Start();

        if (change == QLatin1String("append")) {
            Write(QFile::Append, "14.03.2005 12:30:16 24\r\n");
        } else if (change == QLatin1String("replace")) {
            const QString other = dir_.filePath(QStringLiteral("other.txt"));
            QFile file(other);
            QVERIFY(file.open(QFile::WriteOnly));
            file.write("15.03.2005 08:00:00 18\r\n");
            file.close();
            QVERIFY(QFile::remove(path_));
            QVERIFY(QFile::rename(other, path_));
        } else {
            QVERIFY(QFile::remove(path_));
        }
        // Well before the slow poll: the file system told.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), static_cast<int>(LogWatch::PollInterval.count()) / 2);

        // The log now in place (replaced, or back) is watched in turn.
        if (change == QLatin1String("remove")) {
            Write(QFile::WriteOnly, "16.03.2005 09:00:00 19\r\n");
        }
        QTest::qWait(100);
        changed.clear();
        Write(QFile::Append, "16.03.2005 09:00:10 20\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), static_cast<int>(LogWatch::PollInterval.count()) / 2);
    }

    void changesOfTheLogOrItsFolderWakeIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("appended") << QStringLiteral("append");
        QTest::newRow("replaced") << QStringLiteral("replace");
        QTest::newRow("removed and back") << QStringLiteral("remove");
    }

    void aChangeNoWatchReportedShowsAtThePoll()
    {
        LogWatch watch(dir_.filePath(QStringLiteral("nowhere/log.txt")));
        QSignalSpy changed(&watch, &LogWatch::Changed);
        watch.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), static_cast<int>(LogWatch::PollInterval.count()) + 1000);
    }

private:
    void Write(QIODevice::OpenMode mode, const QByteArray& bytes)
    {
        QFile file(path_);
        QVERIFY(file.open(mode));
        file.write(bytes);
    }

    QTemporaryDir dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(tst_LogWatch)
#include "tst_LogWatch.moc"
