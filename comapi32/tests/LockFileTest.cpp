#include "LockFile.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using comapi32::LockFile;

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PidText(long pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// A PID no process can have: one above the kernel's limit.
long ImpossiblePid()
{
    long max = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max > 0 ? max + 1 : 0x7fffffffL;
}

struct NameRow {
    const char* device;
    const char* lockName;
};

class LockNameTest : public testing::TestWithParam<NameRow> {};

TEST_P(LockNameTest, NamesTheDeviceBelowDev)
{
    EXPECT_EQ(LockFile::LockName(GetParam().device), GetParam().lockName);
}

INSTANTIATE_TEST_SUITE_P(Devices, LockNameTest,
                         testing::Values(NameRow{"/dev/ttyS0", "LCK..ttyS0"}, NameRow{"/dev/ttyUSB1", "LCK..ttyUSB1"},
                                         NameRow{"/dev/pts/3", "LCK..pts_3"},
                                         NameRow{"/dev/bus/usb/ttyX", "LCK..bus_usb_ttyX"},
                                         NameRow{"/tmp/odd/ttyV0", "LCK..ttyV0"}));

std::string BinaryPid(int32_t pid)
{
    return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}

struct PidRow {
    const char* label;
    std::string content;
    std::optional<pid_t> pid;
};

class ParsePidTest : public testing::TestWithParam<PidRow> {};

TEST_P(ParsePidTest, ReadsEveryFormInUse)
{
    EXPECT_EQ(LockFile::ParsePid(GetParam().content), GetParam().pid);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ParsePidTest,
    testing::Values(PidRow{"tenColumns", "      1234\n", 1234}, PidRow{"bare", "1234", 1234},
                    PidRow{"tab", "\t77\n", 77}, PidRow{"nameAfter", "  4321 minicom alice\n", 4321},
                    PidRow{"junkAfter", "      1234x\n", 1234}, PidRow{"binary", BinaryPid(4321), 4321},
                    PidRow{"binaryBig", BinaryPid(4194303), 4194303},
                    // Four printable bytes are text, never a binary PID.
                    PidRow{"fourDigits", "9876", 9876}, PidRow{"binaryZero", BinaryPid(0), std::nullopt},
                    PidRow{"binaryNegative", BinaryPid(-7), std::nullopt}, PidRow{"empty", "", std::nullopt},
                    PidRow{"blanks", "   \n", std::nullopt}, PidRow{"words", "not a pid\n", std::nullopt},
                    PidRow{"zero", "         0\n", std::nullopt}, PidRow{"negative", "        -5\n", std::nullopt},
                    PidRow{"overflow", "99999999999\n", std::nullopt},
                    PidRow{"newlineFirst", "\n1234\n", std::nullopt}),
    [](const testing::TestParamInfo<PidRow>& info) { return std::string(info.param.label); });

// What an existing lock file holds, and whether we may take it over.
enum class Content {
    OwnPid,
    ParentPid,
    ParentPadded,
    ParentWithName,
    ParentBinary,
    DeadPid,
    DeadWithName,
    DeadBinary,
    Garbage,
    Empty,
    Zero,
    Negative
};
// When the file was last written: now, or before the machine started.
enum class Age { New, BeforeBoot };
enum class Owner { None, Unknown, Own, Parent };

struct ExistingRow {
    const char* label;
    Content content;
    Age age;
    LockFile::Result result;
    Owner owner;  // what Holder() names beforehand
};

class ExistingLockTest : public testing::TestWithParam<ExistingRow> {
protected:
    std::string ContentText() const
    {
        const long parent = getppid();
        switch (GetParam().content) {
        case Content::OwnPid:
            return PidText(getpid());
        case Content::ParentPid:
            return PidText(parent);
        case Content::ParentPadded:
            return "   " + std::to_string(parent) + "   \n";
        case Content::ParentWithName:
            return std::to_string(parent) + " minicom alice\n";
        case Content::ParentBinary:
            return BinaryPid(static_cast<int32_t>(parent));
        case Content::DeadPid:
            return PidText(ImpossiblePid());
        case Content::DeadWithName:
            return std::to_string(ImpossiblePid()) + " minicom alice\n";
        case Content::DeadBinary:
            return BinaryPid(static_cast<int32_t>(ImpossiblePid()));
        case Content::Garbage:
            return "not a pid\n";
        case Content::Empty:
            return "";
        case Content::Zero:
            return PidText(0);
        case Content::Negative:
            return PidText(-5);
        }
        return {};
    }

    LockFile::Holding ExpectedHolder() const
    {
        switch (GetParam().owner) {
        case Owner::None:
            return {};
        case Owner::Unknown:
            return {true, 0};
        case Owner::Own:
            return {true, getpid()};
        case Owner::Parent:
            return {true, getppid()};
        }
        return {};
    }

    ScratchDir dir_;
};

TEST_P(ExistingLockTest, LiveHolderKeepsItStaleLockIsTakenOver)
{
    LockFile lock(dir_.Path(), "/dev/ttyUSB0");
    const std::string before = ContentText();
    dir_.Write("LCK..ttyUSB0", before);
    if (GetParam().age == Age::BeforeBoot) {
        // The epoch is before any boot.
        std::filesystem::last_write_time(
            lock.Path(), std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{}));
    }

    const LockFile::Holding holder = lock.Holder();
    EXPECT_EQ(holder.held, ExpectedHolder().held);
    EXPECT_EQ(holder.pid, ExpectedHolder().pid);
    EXPECT_EQ(lock.Acquire(), GetParam().result);

    if (GetParam().result == LockFile::Result::Taken) {
        EXPECT_EQ(Slurp(lock.Path()), PidText(getpid()));
        lock.Release();
        EXPECT_FALSE(std::filesystem::exists(lock.Path()));
    } else {
        EXPECT_EQ(Slurp(lock.Path()), before);
        lock.Release();
        EXPECT_EQ(Slurp(lock.Path()), before) << "a lock we did not take must stay";
    }
}

using R = LockFile::Result;
INSTANTIATE_TEST_SUITE_P(
    Contents, ExistingLockTest,
    testing::Values(ExistingRow{"own", Content::OwnPid, Age::New, R::Held, Owner::Own},
                    ExistingRow{"parent", Content::ParentPid, Age::New, R::Held, Owner::Parent},
                    // A live owner's file stays, however old it looks.
                    ExistingRow{"parentOld", Content::ParentPid, Age::BeforeBoot, R::Held, Owner::Parent},
                    ExistingRow{"parentPadded", Content::ParentPadded, Age::New, R::Held, Owner::Parent},
                    ExistingRow{"parentWithName", Content::ParentWithName, Age::New, R::Held, Owner::Parent},
                    ExistingRow{"parentBinary", Content::ParentBinary, Age::New, R::Held, Owner::Parent},
                    ExistingRow{"dead", Content::DeadPid, Age::New, R::Taken, Owner::None},
                    ExistingRow{"deadWithName", Content::DeadWithName, Age::New, R::Taken, Owner::None},
                    ExistingRow{"deadBinary", Content::DeadBinary, Age::New, R::Taken, Owner::None},
                    // A form we cannot read may be a live owner's.
                    ExistingRow{"garbageNew", Content::Garbage, Age::New, R::Held, Owner::Unknown},
                    ExistingRow{"garbageOld", Content::Garbage, Age::BeforeBoot, R::Taken, Owner::None},
                    ExistingRow{"empty", Content::Empty, Age::New, R::Taken, Owner::None},
                    ExistingRow{"zeroNew", Content::Zero, Age::New, R::Held, Owner::Unknown},
                    ExistingRow{"zeroOld", Content::Zero, Age::BeforeBoot, R::Taken, Owner::None},
                    ExistingRow{"negativeNew", Content::Negative, Age::New, R::Held, Owner::Unknown},
                    ExistingRow{"negativeOld", Content::Negative, Age::BeforeBoot, R::Taken, Owner::None}),
    [](const testing::TestParamInfo<ExistingRow>& info) { return std::string(info.param.label); });

TEST(LockFileSpecialTest, AFifoInPlaceOfTheLockDoesNotBlockAndIsNotBroken)
{
    ScratchDir dir;
    LockFile lock(dir.Path(), "/dev/ttyUSB0");
    ASSERT_EQ(mkfifo(lock.Path().c_str(), 0644), 0);
    EXPECT_TRUE(lock.Holder().held) << "not ours to judge: it names no process and is new";
    EXPECT_EQ(lock.Acquire(), LockFile::Result::Held);
    struct stat info {};
    ASSERT_EQ(lstat(lock.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

class LockFileTest : public testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(LockFileTest, FreeLockIsWrittenAsTenColumnPidAndRemovedOnRelease)
{
    LockFile lock(dir_.Path(), "/dev/pts/7");
    EXPECT_EQ(lock.Path(), dir_.File("LCK..pts_7"));
    EXPECT_FALSE(lock.Holder().held);

    ASSERT_EQ(lock.Acquire(), LockFile::Result::Taken);
    EXPECT_EQ(Slurp(lock.Path()), PidText(getpid()));
    EXPECT_TRUE(lock.Holder().held);
    EXPECT_EQ(lock.Holder().pid, getpid());
    // Nothing else is left behind in the shared directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);

    lock.Release();
    EXPECT_FALSE(std::filesystem::exists(lock.Path()));
    lock.Release();  // twice is harmless
}

TEST_F(LockFileTest, SecondLockOfTheSameDeviceInThisProcessIsRefused)
{
    LockFile first(dir_.Path(), "/dev/ttyS1");
    LockFile second(dir_.Path(), "/dev/ttyS1");
    ASSERT_EQ(first.Acquire(), LockFile::Result::Taken);
    EXPECT_EQ(second.Acquire(), LockFile::Result::Held);
}

TEST_F(LockFileTest, DestructionReleases)
{
    std::string path;
    {
        LockFile lock(dir_.Path(), "/dev/ttyS2");
        ASSERT_EQ(lock.Acquire(), LockFile::Result::Taken);
        path = lock.Path();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LockFileTest, LockTakenOverBySomeoneElseIsLeftAlone)
{
    LockFile lock(dir_.Path(), "/dev/ttyS3");
    ASSERT_EQ(lock.Acquire(), LockFile::Result::Taken);
    dir_.Write("LCK..ttyS3", PidText(getppid()));
    lock.Release();
    EXPECT_EQ(Slurp(lock.Path()), PidText(getppid()));
}

TEST_F(LockFileTest, MissingDirectoryMakesLocksUnavailable)
{
    LockFile lock(dir_.File("no-such-dir"), "/dev/ttyS0");
    EXPECT_EQ(lock.Acquire(), LockFile::Result::Unavailable);
    EXPECT_FALSE(lock.Holder().held);
}

}  // namespace
