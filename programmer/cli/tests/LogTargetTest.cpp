#include "LogTarget.h"

#include "FakeClock.h"
#include "LogLockHolder.h"
#include "TemperatureLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

const QByteArray Line = QByteArrayLiteral("14.03.2005 12:30:05 23\r\n");

std::string Content(const QString& path)
{
    std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

LogTarget Prepared(const std::optional<QString>& file)
{
    auto prepared = LogTarget::Prepare(file);
    if (const auto* error = std::get_if<QString>(&prepared)) {
        ADD_FAILURE() << error->toStdString();
        std::abort();
    }
    return std::move(std::get<LogTarget>(prepared));
}

std::string ErrorOf(const std::optional<QString>& file)
{
    auto prepared = LogTarget::Prepare(file);
    const auto* error = std::get_if<QString>(&prepared);
    return error != nullptr ? error->toStdString() : std::string();
}

TEST(LogTarget, ANamedLogIsCreatedAndTheCoresWriterAppendsToIt)
{
    for (const QString& name : {QStringLiteral("room.txt"), QString::fromUtf8(TemperatureLog::FileName)}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const LogTarget target = Prepared(path);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_TRUE(target.Present());
        EXPECT_FALSE(target.MissingIsOff());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_size, 0);

        FakeClock clock;
        TemperatureLog writer(clock, target.LogPath(), target.Missing());
        EXPECT_TRUE(writer.Append(Line).Written());
        EXPECT_EQ(Content(path), Line.toStdString());
    }
}

TEST(LogTarget, TheLockOfTheNamedLogIsTheOneReadersTake)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("room.txt");
    const LogTarget target = Prepared(path);
    FakeClock clock;
    TemperatureLog writer(clock, target.LogPath(), target.Missing());
    LockHolder reader(QFile::encodeName(path).toStdString());
    EXPECT_EQ(writer.Append(Line).status, LogAppendResult::Status::InUse);
    reader.Release();
    EXPECT_TRUE(writer.Append(Line).Written());
}

TEST(LogTarget, AnExistingLogIsAppendedToNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("room.txt");
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << "earlier\r\n";
    const LogTarget target = Prepared(path);
    FakeClock clock;
    EXPECT_TRUE(TemperatureLog(clock, target.LogPath(), target.Missing()).Append(Line).Written());
    EXPECT_EQ(Content(path), "earlier\r\n" + Line.toStdString());
}

// The session is given the log's path: no folder, link or second writer
// is made for the run, and so none can be left behind by one that is killed.
TEST(LogTarget, NothingIsMadeButTheLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("room.txt");
    // A temporary folder of the test's own: other programs' files come and
    // go in the shared one.
    QTemporaryDir scratch;
    const std::optional<QByteArray> tmpdir =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    const QString redirected = QDir::tempPath();
    const LogTarget target = Prepared(path);
    const QStringList made = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (tmpdir) {
        qputenv("TMPDIR", *tmpdir);
    } else {
        qunsetenv("TMPDIR");
    }
    EXPECT_EQ(redirected, scratch.path());
    EXPECT_EQ(made, QStringList{});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"room.txt"});
    EXPECT_EQ(target.LogPath(), QFile::encodeName(path).toStdString());
    EXPECT_EQ(target.Missing(), TemperatureLog::WhenMissing::Create);
}

TEST(LogTarget, ALogThatCannotBeWrittenIsRefusedBeforeTheRun)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("nowhere/room.txt");
    EXPECT_EQ(ErrorOf(missingFolder),
              "cannot write the log \"" + missingFolder.toStdString() + "\": No such file or directory");
    EXPECT_EQ(ErrorOf(dir.path()), "the log \"" + dir.path().toStdString() + "\" is not a regular file");

    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ErrorOf(fifo), "the log \"" + fifo.toStdString() + "\" is not a regular file");

    // Permissions mean nothing to the superuser.
    if (::geteuid() != 0) {
        const QString readOnly = dir.filePath("read-only.txt");
        std::ofstream(QFile::encodeName(readOnly).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
        EXPECT_EQ(ErrorOf(readOnly), "cannot write the log \"" + readOnly.toStdString() + "\": Permission denied");
    }
}

TEST(LogTarget, WithoutOptionOnlyAnExistingLogInTheWorkingDirectory)
{
    const QString previous = QDir::currentPath();
    QTemporaryDir work;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const QString name = QString::fromUtf8(TemperatureLog::FileName);
    {
        const LogTarget missing = Prepared(std::nullopt);
        EXPECT_FALSE(missing.Present());
        EXPECT_TRUE(missing.MissingIsOff());
        EXPECT_EQ(missing.LogPath(), TemperatureLog::FileName);
        EXPECT_EQ(missing.Missing(), TemperatureLog::WhenMissing::LoggingOff);
        // Never created: a missing log means logging is off.
        EXPECT_FALSE(QFile::exists(name));
    }
    std::ofstream(QFile::encodeName(name).toStdString());
    EXPECT_TRUE(Prepared(std::nullopt).Present());

    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QDir().mkdir(name));
    EXPECT_EQ(ErrorOf(std::nullopt), "the log \"" + name.toStdString() + "\" is not a regular file");
    EXPECT_TRUE(QDir::setCurrent(previous));
}

TEST(LogTarget, ANamedLogGoneMissingIsMadeAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("room.txt");
    const LogTarget target = Prepared(path);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(target.Recreate(), std::nullopt);
    EXPECT_TRUE(QFile::exists(path));

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_TRUE(target.Recreate().has_value());
}

}  // namespace
