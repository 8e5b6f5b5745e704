#include "SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

namespace {

struct ConfigDirCase {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
};

void PrintTo(const ConfigDirCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserConfigDirTest : public testing::TestWithParam<ConfigDirCase> {};

TEST_P(UserConfigDirTest, FollowsTheBaseDirectoryRules)
{
    const ConfigDirCase& c = GetParam();
    EXPECT_EQ(SettingsLocation::UserConfigDir(c.xdgConfigHome, c.home, "Tervalo"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UserConfigDirTest,
    testing::Values(ConfigDirCase{"ConfigHomeSet", "/home/u/cfg", "/home/u", "/home/u/cfg/Tervalo/"},
                    ConfigDirCase{"ConfigHomeWithSeparator", "/home/u/cfg/", "/home/u", "/home/u/cfg/Tervalo/"},
                    ConfigDirCase{"ConfigHomeUnset", nullptr, "/home/u", "/home/u/.config/Tervalo/"},
                    ConfigDirCase{"ConfigHomeEmpty", "", "/home/u", "/home/u/.config/Tervalo/"},
                    ConfigDirCase{"ConfigHomeRelativeIsIgnored", "cfg", "/home/u", "/home/u/.config/Tervalo/"},
                    ConfigDirCase{"HomeIsRoot", nullptr, "/", "/.config/Tervalo/"},
                    ConfigDirCase{"NothingUsable", nullptr, "relative", ""},
                    ConfigDirCase{"NothingSet", nullptr, nullptr, ""}),
    [](const testing::TestParamInfo<ConfigDirCase>& info) { return std::string(info.param.name); });

class SettingsLocationTest : public testing::Test {
protected:
    std::string Dir(const char* name) const
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path.toStdString() + "/";
    }
    static void Touch(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir_;
};

struct ChoiceCase {
    const char* name;
    bool fileBesideProgram;
    bool programDirWritable;
    bool userDirKnown;
    bool expectUserDir;
    bool fileWritable = true;  // when the file is there
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsChoiceTest : public SettingsLocationTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(SettingsChoiceTest, StaysBesideTheProgramWheneverItCan)
{
    const ChoiceCase& c = GetParam();
    const std::string exeDir = Dir("bin");
    const std::string userDir = c.userDirKnown ? Dir("config") : std::string();
    if (c.fileBesideProgram)
        Touch(exeDir + "Tervalo.INI");
    std::string asked;
    const auto writable = [&](const std::string& d) {
        asked = d;
        return c.programDirWritable;
    };

    const auto fileWritable = [&](const std::string&) { return c.fileWritable; };
    const std::string path = SettingsLocation::Choose(exeDir, userDir, "Tervalo", writable, fileWritable);

    EXPECT_EQ(path, (c.expectUserDir ? userDir : exeDir) + "Tervalo.INI");
    if (!asked.empty()) {
        EXPECT_EQ(asked, exeDir);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsChoiceTest,
                         testing::Values(ChoiceCase{"WritableFolder", false, true, true, false},
                                         ChoiceCase{"WritableFileInReadOnlyFolder", true, false, true, false, true},
                                         // Another user's file (one run as root left it): not this one's.
                                         ChoiceCase{"ReadOnlyFileInWritableFolder", true, true, true, true, false},
                                         ChoiceCase{"ReadOnlyFileAndFolder", true, false, true, true, false},
                                         ChoiceCase{"ReadOnlyFolderNoFile", false, false, true, true},
                                         ChoiceCase{"ReadOnlyFolderNoUserFolder", false, false, false, false}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

struct InstalledCase {
    const char* name;
    const char* exeDir;
    std::optional<uid_t> owner;
    uid_t user;
    bool installed;
};

void PrintTo(const InstalledCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstalledForAllTest : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledForAllTest, SystemPrefixOrRootsFolderForAnotherUser)
{
    const InstalledCase& c = GetParam();
    EXPECT_EQ(SettingsLocation::InstalledForAll(c.exeDir, c.owner, c.user), c.installed);
}

constexpr uid_t Root = 0;
constexpr uid_t User = 1000;

INSTANTIATE_TEST_SUITE_P(Rows, InstalledForAllTest,
                         testing::Values(InstalledCase{"UsrBinRunAsRoot", "/usr/bin/", Root, Root, true},
                                         InstalledCase{"UsrLocalBinForAUser", "/usr/local/bin/", Root, User, true},
                                         InstalledCase{"UnderUsrWhoeverOwnsIt", "/usr/lib/tervalo/", User, User, true},
                                         InstalledCase{"RootsFolderForAUser", "/opt/tervalo/", Root, User, true},
                                         InstalledCase{"RootsOwnUnpackedCopy", "/opt/tervalo/", Root, Root, false},
                                         InstalledCase{"UsersOwnCopy", "/home/u/tervalo/", User, User, false},
                                         InstalledCase{"UsrOnlyAsAWholeFolder", "/usrlocal/", User, User, false},
                                         InstalledCase{"AnotherUsersFolder", "/srv/shared/", User + 1, User, false},
                                         InstalledCase{"OwnerUnknown", "/home/u/tervalo/", std::nullopt, User, false}),
                         [](const testing::TestParamInfo<InstalledCase>& info) {
                             return std::string(info.param.name);
                         });

// A copy installed for all users keeps its file in the user's folder even
// where it could write beside itself (root, or a folder open to all).
TEST_F(SettingsLocationTest, AnInstalledCopyUsesTheUsersFolderEvenWhereItCouldWrite)
{
    const std::string userDir = Dir("config");
    const auto anything = [](const std::string&) { return true; };
    EXPECT_EQ(SettingsLocation::Choose("/usr/bin/", userDir, "Tervalo", anything, anything), userDir + "Tervalo.INI");

    const std::string exeDir = Dir("opt");
    const auto root = [](const std::string&) { return std::optional<uid_t>(Root); };
    EXPECT_EQ(SettingsLocation::Choose(exeDir, userDir, "Tervalo", anything, anything, root, User),
              userDir + "Tervalo.INI");
    EXPECT_EQ(SettingsLocation::Choose(exeDir, userDir, "Tervalo", anything, anything, root, Root),
              exeDir + "Tervalo.INI");
    // With no user folder to go to, the file stays where it can be.
    EXPECT_EQ(SettingsLocation::Choose("/usr/bin/", "", "Tervalo", anything, anything), "/usr/bin/Tervalo.INI");
}

TEST_F(SettingsLocationTest, WritableFolderAcceptsAProbeAndKeepsNoTrace)
{
    const std::string folder = Dir("bin");
    EXPECT_TRUE(SettingsLocation::DirectoryWritable(folder));
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(SettingsLocationTest, MissingFolderOrPathThroughAFileIsNotWritable)
{
    const std::string base = Dir("x");
    Touch(base + "file");
    EXPECT_FALSE(SettingsLocation::DirectoryWritable(base + "missing/"));
    EXPECT_FALSE(SettingsLocation::DirectoryWritable(base + "file/"));
    EXPECT_FALSE(SettingsLocation::DirectoryWritable(""));
}

TEST_F(SettingsLocationTest, FolderWithoutWritePermissionIsNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind the superuser";
    const std::string folder = Dir("ro");
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(folder), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(SettingsLocation::DirectoryWritable(folder));
    QFile::setPermissions(QString::fromStdString(folder),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(SettingsLocationTest, MissingFoldersAreMadePrivate)
{
    const std::string base = Dir("home");
    const std::string path = base + ".config/Tervalo/Tervalo.INI";
    ASSERT_TRUE(SettingsLocation::MakeFoldersFor(path));
    const QFileInfo made(QString::fromStdString(base + ".config/Tervalo"));
    EXPECT_TRUE(made.isDir());
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    // Again, with everything there already.
    EXPECT_TRUE(SettingsLocation::MakeFoldersFor(path));
}

TEST_F(SettingsLocationTest, FolderBlockedByAFileCannotBeMade)
{
    const std::string base = Dir("home");
    Touch(base + ".config");
    EXPECT_FALSE(SettingsLocation::MakeFoldersFor(base + ".config/Tervalo/Tervalo.INI"));
}

TEST_F(SettingsLocationTest, AFirstRunInTheUserFolderStartsFromTheInstalledFile)
{
    const std::string exeDir = Dir("bin");
    const std::string userDir = Dir("config");
    const std::string chosen = userDir + "Tervalo.INI";
    EXPECT_EQ(SettingsLocation::SourceFor(chosen, exeDir, "Tervalo"), chosen);  // nothing beside the program
    Touch(exeDir + "Tervalo.INI");
    EXPECT_EQ(SettingsLocation::SourceFor(chosen, exeDir, "Tervalo"), exeDir + "Tervalo.INI");
    Touch(chosen);
    EXPECT_EQ(SettingsLocation::SourceFor(chosen, exeDir, "Tervalo"), chosen);
}

}  // namespace
