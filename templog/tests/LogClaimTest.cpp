#include "LogClaim.h"

#include "ClaimHolder.h"
#include "LogAppender.h"
#include "LogFile.h"
#include "LogOs.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Program = LogClaim::Program;
using Status = LogClaim::Status;

constexpr std::string_view Line = "14.03.2005 12:30:05 23\r\n";

class LogClaimTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = TestSystem::ScratchFolder("tervalo-claim");
        ASSERT_FALSE(directory_.empty());
        path_ = (directory_ / "room.txt").string();
        std::ofstream(path_, std::ios::binary) << Line;
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path directory_;
    std::string path_;
};

TEST_F(LogClaimTest, ASecondLoggerIsRefusedWithTheHoldersDetailsUntilTheHolderIsKilled)
{
    ClaimHolder other(path_, Program::TervaloCli, 1);
    ASSERT_TRUE(other.Claimed());
    LogClaim claim;
    const LogClaim::Outcome refused = claim.Take(path_, Program::Tervalo, 2);
    ASSERT_EQ(refused.status, Status::HeldElsewhere);
    EXPECT_EQ(refused.holder.program, Program::TervaloCli);
    EXPECT_EQ(refused.holder.port, 1);
    EXPECT_EQ(refused.holder.processId, other.Pid());
    EXPECT_FALSE(claim.Held());
    EXPECT_EQ(LogClaim::HeldElsewhereMessage(path_, refused.holder),
              "The temperature log \"" + path_ + "\" is being written by tervalo-cli on COM1 (process "
                  + std::to_string(other.Pid()) + ").");

    // SIGKILL leaves no chance to let go: the kernel drops the claim.
    other.Kill();
    EXPECT_EQ(claim.Take(path_, Program::Tervalo, 2).status, Status::Claimed);
    EXPECT_TRUE(claim.Held());
}

TEST_F(LogClaimTest, AClaimIsLetGoWhenReleasedOrDestroyed)
{
    LogClaim second;
    {
        LogClaim first;
        ASSERT_EQ(first.Take(path_, Program::Tervalo, 2).status, Status::Claimed);
        // The details of this very process, packed at their largest.
        const LogClaim::Outcome refused = second.Take(path_, Program::TervaloCli, 4);
        ASSERT_EQ(refused.status, Status::HeldElsewhere);
        EXPECT_EQ(refused.holder.program, Program::Tervalo);
        EXPECT_EQ(refused.holder.port, 2);
        EXPECT_EQ(refused.holder.processId, templog::os::ProcessId());

        first.Release();
        EXPECT_FALSE(first.Held());
        ASSERT_EQ(second.Take(path_, Program::TervaloCli, 4).status, Status::Claimed);
        EXPECT_EQ(first.Take(path_, Program::Tervalo, 2).status, Status::HeldElsewhere);
        second.Release();
        ASSERT_EQ(first.Take(path_, Program::Tervalo, 2).status, Status::Claimed);
    }
    EXPECT_EQ(second.Take(path_, Program::TervaloCli, 4).status, Status::Claimed);
}

// Readers and each append lock the whole file with flock, which never meets
// the claim: they go on at once, and the claim is not seen in the log.
TEST_F(LogClaimTest, ReadersAndAppendsNeverWaitForTheClaim)
{
    ClaimHolder other(path_, Program::TervaloCli, 1);
    ASSERT_TRUE(other.Claimed());
    const LogAppender appender(path_, LogAppender::WhenMissing::LoggingOff);
    EXPECT_TRUE(appender.Append(Line, [] { return false; }).Written());
    std::string read;
    EXPECT_FALSE(ReadLogFile(path_, [&read](std::string_view piece) {
        read += piece;
        return true;
    }));
    EXPECT_EQ(read, std::string(Line) + std::string(Line));
    EXPECT_EQ(fs::file_size(path_), 2 * Line.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

// Nothing is claimed, or made, where there is no log: it is claimed when it
// is first written.
TEST_F(LogClaimTest, NoClaimWithoutALog)
{
    std::vector<fs::path> places = {directory_ / "missing.txt", directory_ / "folder"};
    fs::create_directory(directory_ / "folder");
    if (TestSystem::HasFifos) {
        places.push_back(directory_ / "fifo");
        ASSERT_TRUE(TestSystem::MakeFifo(places.back().string()));
    }
    for (const fs::path& place : places) {
        SCOPED_TRACE(place.string());
        LogClaim claim;
        EXPECT_EQ(claim.Take(place.string(), Program::TervaloCli, 1).status, Status::NotClaimed);
        EXPECT_FALSE(claim.Held());
    }
    EXPECT_FALSE(fs::exists(directory_ / "missing.txt"));
}

// A log moved away and made again is a new file: the claim on the old one
// does not cover it.
TEST_F(LogClaimTest, TheClaimCoversTheFileItWasTakenOn)
{
    LogClaim claim;
    EXPECT_FALSE(claim.Covers(path_));
    ASSERT_EQ(claim.Take(path_, Program::Tervalo, 1).status, Status::Claimed);
    EXPECT_TRUE(claim.Covers(path_));
    fs::rename(path_, directory_ / "room.txt.1");
    EXPECT_FALSE(claim.Covers(path_));
    std::ofstream(path_, std::ios::binary) << Line;
    EXPECT_FALSE(claim.Covers(path_));
    LogClaim other;
    EXPECT_EQ(other.Take(path_, Program::TervaloCli, 3).status, Status::Claimed);
}

TEST(LogClaimText, NamesTheLogAsGiven)
{
    struct Case {
        std::string path;
        LogClaim::Holder holder;
        std::string text;
    };
    const Case cases[] = {
        {"/var/lib/tervalo/История.txt",
         {Program::TervaloCli, 1, 812},
         "The temperature log \"/var/lib/tervalo/История.txt\" is being written by tervalo-cli on COM1 (process 812)."},
        {"/home/me/a %2 %4.txt",
         {Program::Tervalo, 4, 4194304},
         "The temperature log \"/home/me/a %2 %4.txt\" is being written by Tervalo on COM4 (process 4194304)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogClaim::HeldElsewhereMessage(c.path, c.holder), c.text);
}

}  // namespace
