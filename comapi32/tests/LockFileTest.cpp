#include "LockFile.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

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
                         testing::Values(NameRow{"/dev/ttyS0", "LCK..ttyS0"},
                                         NameRow{"/dev/ttyUSB1", "LCK..ttyUSB1"},
                                         NameRow{"/dev/pts/3", "LCK..pts_3"},
                                         NameRow{"/dev/bus/usb/ttyX", "LCK..bus_usb_ttyX"},
                                         NameRow{"/tmp/odd/ttyV0", "LCK..ttyV0"}));

// What an existing lock file holds, and whether we may take it over.
enum class Content { OwnPid, ParentPid, DeadPid, Garbage, TrailingJunk, Empty, Zero, Negative };

struct ExistingRow {
    const char* label;
    Content content;
    LockFile::Result result;
};

class ExistingLockTest : public testing::TestWithParam<ExistingRow> {
protected:
    std::string ContentText() const
    {
        switch (GetParam().content) {
        case Content::OwnPid: return PidText(getpid());
        case Content::ParentPid: return PidText(getppid());
        case Content::DeadPid: return PidText(ImpossiblePid());
        case Content::Garbage: return "not a pid\n";
        case Content::TrailingJunk: return "      1234x\n";
        case Content::Empty: return "";
        case Content::Zero: return PidText(0);
        case Content::Negative: return PidText(-5);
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

INSTANTIATE_TEST_SUITE_P(
    Contents, ExistingLockTest,
    testing::Values(ExistingRow{"own", Content::OwnPid, LockFile::Result::Held},
                    ExistingRow{"parent", Content::ParentPid, LockFile::Result::Held},
                    ExistingRow{"dead", Content::DeadPid, LockFile::Result::Taken},
                    ExistingRow{"garbage", Content::Garbage, LockFile::Result::Taken},
                    ExistingRow{"junk", Content::TrailingJunk, LockFile::Result::Taken},
                    ExistingRow{"empty", Content::Empty, LockFile::Result::Taken},
                    ExistingRow{"zero", Content::Zero, LockFile::Result::Taken},
                    ExistingRow{"negative", Content::Negative, LockFile::Result::Taken}),
    [](const testing::TestParamInfo<ExistingRow>& info) { return std::string(info.param.label); });

class LockFileTest : public testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(LockFileTest, FreeLockIsWrittenAsTenColumnPidAndRemovedOnRelease)
{
    LockFile lock(dir_.Path(), "/dev/pts/7");
    EXPECT_EQ(lock.Path(), dir_.File("LCK..pts_7"));
    EXPECT_EQ(lock.Holder(), 0);

    ASSERT_EQ(lock.Acquire(), LockFile::Result::Taken);
    EXPECT_EQ(Slurp(lock.Path()), PidText(getpid()));
    EXPECT_EQ(lock.Holder(), getpid());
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
    EXPECT_EQ(lock.Holder(), 0);
}

}  // namespace
