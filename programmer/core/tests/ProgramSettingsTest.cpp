#include "ProgramSettings.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

const QSize Frame(241, 183);
const QList<QRect> Screens = {QRect(0, 0, 1920, 1040)};

// A program folder of its own for every case, and a user folder beside it.
class ProgramSettingsTest : public testing::Test {
protected:
    // A folder under the test's own, with its trailing separator; "" for
    // that folder itself.
    std::string Folder(const char* name) const
    {
        const QString path = *name != '\0' ? dir_.filePath(QString::fromLatin1(name)) : dir_.path();
        return path.toStdString() + "/";
    }
    static void Write(const std::string& path, const QByteArray& bytes)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir dir_;
};

struct PortCase {
    const char* name;
    const char* text;
    int savedPort;
};

class ProgramSettingsPortTest : public ProgramSettingsTest, public testing::WithParamInterface<PortCase> {};

TEST_P(ProgramSettingsPortTest, OnlyThePortsOfTheMenuAreOpened)
{
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("bin"))));
    ProgramSettings settings(Folder("bin"), {}, "Tervalo");
    settings.Locate();
    Write(settings.Path(), GetParam().text);
    EXPECT_EQ(settings.Load(Frame, Screens), QPoint(221, 180));
    EXPECT_EQ(settings.SavedPort(), GetParam().savedPort);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ProgramSettingsPortTest,
                         testing::Values(PortCase{"First", "[General]\nCOM port=1\n", 1},
                                         PortCase{"Last", "[General]\nCOM port=4\n", 4},
                                         PortCase{"None", "[General]\nCOM port=0\n", 0},
                                         PortCase{"BeyondTheMenu", "[General]\nCOM port=5\n", 0},
                                         PortCase{"Negative", "[General]\nCOM port=-1\n", 0},
                                         PortCase{"NoNumberIsTheDefault", "[General]\nCOM port=x\n", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramSettingsTest, APositionOffTheScreensIsBroughtBack)
{
    ProgramSettings settings(Folder(""), {}, "Tervalo");
    Write(settings.Path(), "[General]\nLeft=30000\nTop=-4000\n");
    const QPoint placed = settings.Load(Frame, Screens);
    EXPECT_TRUE(Screens.front().contains(QRect(placed, Frame))) << placed.x() << "," << placed.y();
}

TEST_F(ProgramSettingsTest, CloseWritesThePositionAndThePortToRemember)
{
    ProgramSettings settings(Folder(""), {}, "Tervalo");
    settings.Locate();
    settings.Load(Frame, Screens);
    settings.SaveAtClose(QPoint(240, 190), 3);
    EXPECT_EQ(settings.SavedPort(), 3);
    EXPECT_EQ(Read(settings.Path()), QByteArray("[General]\nLeft=240\nTop=190\nCOM port=3\n"));
}

// The program folder is a regular file: nothing can be saved there, and there
// is no user folder to go to.
TEST_F(ProgramSettingsTest, ASecondCloseAfterAFailedSaveLeavesWithoutSaving)
{
    Write(dir_.filePath(QStringLiteral("bin")).toStdString(), "");
    ProgramSettings settings(Folder("bin"), {}, "Tervalo");
    settings.Locate();
    settings.Load(Frame, Screens);
    EXPECT_THROW(settings.SaveAtClose(QPoint(221, 180), 2), SettingsFile::WriteError);
    EXPECT_NO_THROW(settings.SaveAtClose(QPoint(221, 180), 2));
    EXPECT_EQ(Read(settings.Path()), QByteArray("<none>"));
}

// Only two failed closes in a row leave without saving: a save that worked in
// between starts the count again.
TEST_F(ProgramSettingsTest, ASaveThatWorksEndsTheRowOfFailedCloses)
{
    const QString bin = dir_.filePath(QStringLiteral("bin"));
    Write(bin.toStdString(), "");
    ProgramSettings settings(Folder("bin"), {}, "Tervalo");
    settings.Locate();
    settings.Load(Frame, Screens);
    EXPECT_THROW(settings.SaveAtClose(QPoint(221, 180), 2), SettingsFile::WriteError);

    ASSERT_TRUE(QFile::remove(bin));
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_NO_THROW(settings.SaveAtClose(QPoint(230, 185), 2));
    EXPECT_EQ(Read(settings.Path()), QByteArray("[General]\nLeft=230\nTop=185\nCOM port=2\n"));

    ASSERT_TRUE(QDir(bin).removeRecursively());
    Write(bin.toStdString(), "");
    EXPECT_THROW(settings.SaveAtClose(QPoint(221, 180), 2), SettingsFile::WriteError);
    EXPECT_NO_THROW(settings.SaveAtClose(QPoint(221, 180), 2));
}

// An installed copy whose folder cannot take the file: the user's folder is
// made at the first save, and the values start from the installed file.
TEST_F(ProgramSettingsTest, AProgramFolderThatCannotTakeTheFileSendsItToTheUsersFolder)
{
    Write(dir_.filePath(QStringLiteral("bin")).toStdString(), "");
    const std::string user = Folder("home/.config/Tervalo");
    ProgramSettings settings(Folder("bin"), user, "Tervalo");
    EXPECT_EQ(settings.Path(), Folder("bin") + "Tervalo.INI");
    settings.Locate();
    EXPECT_EQ(settings.Path(), user + "Tervalo.INI");
    EXPECT_EQ(settings.Load(Frame, Screens), QPoint(221, 180));
    settings.SaveAtClose(QPoint(250, 190), 0);
    EXPECT_EQ(Read(user + "Tervalo.INI"), QByteArray("[General]\nLeft=250\nTop=190\nCOM port=0\n"));
}

}  // namespace
