#include "PortLock.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using comvirt::PortLock;
using Outcome = PortLock::Outcome;

namespace {

// Two objects open the file separately, as two processes would: the lock of
// one blocks the other.
TEST(PortLock, OneHolderAtATime)
{
    TempDir dir;
    PortLock first(dir / "COM1.lock");
    PortLock second(dir / "COM1.lock");

    EXPECT_EQ(second.Probe(), Outcome::Taken) << "free: the probe could take it";
    EXPECT_FALSE(second.Taken()) << "the probe keeps nothing";
    EXPECT_EQ(first.TryTake(), Outcome::Taken);
    EXPECT_EQ(first.TryTake(), Outcome::Taken) << "taking again is harmless";
    EXPECT_EQ(second.Probe(), Outcome::Busy);
    EXPECT_EQ(second.TryTake(), Outcome::Busy);
    EXPECT_FALSE(second.Taken());

    first.Release();
    first.Release();
    EXPECT_EQ(second.TryTake(), Outcome::Taken);
    EXPECT_EQ(first.Probe(), Outcome::Busy);
}

TEST(PortLock, DestructionReleases)
{
    TempDir dir;
    PortLock waiting(dir / "COM2.lock");
    {
        PortLock holder(dir / "COM2.lock");
        ASSERT_EQ(holder.TryTake(), Outcome::Taken);
        EXPECT_EQ(waiting.Probe(), Outcome::Busy);
    }
    EXPECT_EQ(waiting.Probe(), Outcome::Taken);
}

TEST(PortLock, HeldByAnotherProcess)
{
    TempDir dir;
    const std::string path = dir / "COM3.lock";
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PortLock lock(path);
        const char taken = lock.TryTake() == Outcome::Taken ? 'T' : 'F';
        (void)!::write(toParent[1], &taken, 1);
        char go = 0;
        (void)!::read(toChild[0], &go, 1);  // hold until the parent has looked
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(toParent[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'T');
    PortLock mine(path);
    EXPECT_EQ(mine.Probe(), Outcome::Busy);
    int32_t holder = 0;
    EXPECT_EQ(mine.Probe(&holder), Outcome::Busy);
    EXPECT_EQ(holder, child) << "the holder names itself in the file";
    EXPECT_EQ(mine.TryTake(), Outcome::Busy);

    (void)!::write(toChild[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(mine.TryTake(), Outcome::Taken) << "the lock dies with its process";
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

TEST(PortLock, TheFileNamesTheHolderOnlyWhileItHolds)
{
    TempDir dir;
    PortLock lock(dir / "COM1.lock");
    ASSERT_EQ(lock.TryTake(), Outcome::Taken);
    std::ifstream in(lock.Path());
    int32_t pid = 0;
    in >> pid;
    EXPECT_EQ(pid, ::getpid());
    lock.Release();
    EXPECT_EQ(std::filesystem::file_size(lock.Path()), 0u);
}

TEST(PortLock, AFileThatIsNoFileIsUnavailableAndDoesNotBlock)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "COM1.lock").c_str(), 0600), 0);
    PortLock lock(dir / "COM1.lock");
    EXPECT_EQ(lock.Probe(), Outcome::Unavailable);
    EXPECT_EQ(lock.TryTake(), Outcome::Unavailable);
    EXPECT_FALSE(lock.Taken());
}

TEST(PortLock, UnreachableFileIsUnavailable)
{
    PortLock lock("/nonexistent-directory-for-comapi32-test/COM1.lock");
    EXPECT_EQ(lock.TryTake(), Outcome::Unavailable);
    EXPECT_EQ(lock.Probe(), Outcome::Unavailable);
    EXPECT_FALSE(lock.Taken());
}

}  // namespace
