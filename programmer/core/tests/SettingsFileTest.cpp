#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace {

class SettingsFileTest : public testing::Test {
protected:
    std::string PathOf(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string IniPath() const { return PathOf("Tervalo.INI"); }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }
    static std::string ReadBytes(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return "<unreadable>";
        return file.readAll().toStdString();
    }
    QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

TEST_F(SettingsFileTest, PathIsTitleAndExtensionInTheProgramDirectory)
{
    EXPECT_EQ(SettingsFile::PathFor("/opt/tervalo/bin/", "Tervalo"), "/opt/tervalo/bin/Tervalo.INI");
}

struct LoadCase {
    const char* name;
    const char* text;  // nullptr: no file
    int left, top, comPort;
};

// Rows print by name in test listings.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFileLoadTest : public SettingsFileTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsFileLoadTest, MissingOrBadValuesGiveDefaults)
{
    const LoadCase& c = GetParam();
    if (c.text != nullptr)
        WriteBytes(IniPath(), c.text);
    const SettingsFile::Values v = SettingsFile(IniPath()).Load();
    EXPECT_EQ(v.left, c.left);
    EXPECT_EQ(v.top, c.top);
    EXPECT_EQ(v.comPort, c.comPort);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileLoadTest,
    testing::Values(LoadCase{"noFile", nullptr, 221, 180, 2}, LoadCase{"emptyFile", "", 221, 180, 2},
                    LoadCase{"otherSectionOnly", "[Other]\nLeft=5\n", 221, 180, 2},
                    LoadCase{"allThree", "[General]\nLeft=10\nTop=-20\nCOM port=4\n", 10, -20, 4},
                    LoadCase{"noPort", "[General]\nCOM port=0\n", 221, 180, 0},
                    LoadCase{"portNotANumber", "[General]\nCOM port=two\n", 221, 180, 2},
                    LoadCase{"trailingCharacters", "[General]\nLeft=12px\nCOM port=3 4\n", 221, 180, 2},
                    LoadCase{"emptyValue", "[General]\nTop=\n", 221, 180, 2},
                    LoadCase{"hexadecimal", "[General]\nLeft=$10\nTop=0x20\n", 16, 32, 2},
                    LoadCase{"tooLargeForAnInteger", "[General]\nLeft=99999999999\n", 221, 180, 2},
                    LoadCase{"outOfMenuRangeIsRead", "[General]\nCOM port=9\n", 221, 180, 9}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, FirstSaveWritesTheSectionAndKeysInOrder)
{
    SettingsFile(IniPath()).Save({221, 180, 2});
    EXPECT_EQ(ReadBytes(IniPath()), "[General]\nLeft=221\nTop=180\nCOM port=2\n");
}

TEST_F(SettingsFileTest, SaveKeepsEveryOtherLineOfTheFile)
{
    WriteBytes(IniPath(), "; kept comment\n[Other]\nname = x\n\n[General]\nLeft=1\nTop=2\nCOM port=3\nmine=yes\n");
    SettingsFile(IniPath()).Save({-5, 40, 0});
    EXPECT_EQ(ReadBytes(IniPath()),
              "; kept comment\n[Other]\nname = x\n\n[General]\nLeft=-5\nTop=40\nCOM port=0\nmine=yes\n");
    const SettingsFile::Values v = SettingsFile(IniPath()).Load();
    EXPECT_EQ(v.left, -5);
    EXPECT_EQ(v.top, 40);
    EXPECT_EQ(v.comPort, 0);
}

TEST_F(SettingsFileTest, SaveIntoMissingFolderFailsNamingTheFile)
{
    // A folder path through a regular file: no file can be created there,
    // not even by root.
    WriteBytes(PathOf("plain"), "x");
    const std::string path = PathOf("plain") + "/Tervalo.INI";
    try {
        SettingsFile(path).Save({1, 2, 3});
        FAIL() << "save did not fail";
    } catch (const SettingsFile::WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
}

TEST_F(SettingsFileTest, UnreadableFileIsNotReplaced)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Tervalo.INI")));
    EXPECT_THROW(SettingsFile(IniPath()).Save({1, 2, 3}), SettingsFile::WriteError);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(IniPath())).isDir());
    EXPECT_EQ(SettingsFile(IniPath()).Load().comPort, SettingsFile::DefaultComPort);
}

// What is not a settings file is neither read (a FIFO or a device would hang
// the start, a huge file eat memory) nor replaced.
struct SpecialCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

class SettingsFileSpecialTest : public SettingsFileTest, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SettingsFileSpecialTest, GivesDefaultsAndRefusesTheSave)
{
    GetParam().make(IniPath());
    const SettingsFile::Values v = SettingsFile(IniPath()).Load();
    EXPECT_EQ(v.left, SettingsFile::DefaultLeft);
    EXPECT_EQ(v.comPort, SettingsFile::DefaultComPort);
    EXPECT_THROW(SettingsFile(IniPath()).Save({1, 2, 3}), SettingsFile::WriteError);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileSpecialTest,
    testing::Values(SpecialCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
                    SpecialCase{"EndlessDevice",
                                [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
                    SpecialCase{"Huge",
                                [](const std::string& p) {
                                    std::ofstream out(p, std::ios::binary);
                                    out << "[General]\nCOM port=1\n" << std::string(SettingsFile::MaxBytes, ';');
                                }}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// A write that fails half-way must not leave a cut file behind: the limit on
// file size makes every write past it fail, for root as well.
TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileIntact)
{
    const std::string old = "; a long comment line that the new text will keep as it is\n[General]\nLeft=1\n";
    WriteBytes(IniPath(), old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool threw = false;
    try {
        SettingsFile(IniPath()).Save({221, 180, 2});
    } catch (const SettingsFile::WriteError&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(IniPath()), old);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("Tervalo.INI")});
}

}  // namespace
