#include "ChipMemoryFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using comvirt::ChipMemory;
using comvirt::ChipMemoryFile;

namespace {

TEST(ChipMemoryFile, SaveThenLoadGivesTheSameMemory)
{
    TempDir dir;
    const ChipMemoryFile file(dir / "COM1.chip");
    EXPECT_EQ(file.Load(), std::nullopt) << "missing file";
    for (const ChipMemory memory : {ChipMemory{}, ChipMemory{0x80, 0xFF, 0x06}, ChipMemory{0, 0, 0}}) {
        ASSERT_TRUE(file.Save(memory));
        EXPECT_EQ(file.Load(), memory);
    }
    std::ifstream in(file.Path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "th=0\ntl=0\nstatus=0\n");
    EXPECT_FALSE(std::filesystem::exists(file.Path() + ".tmp")) << "the temporary file was renamed";
}

TEST(ChipMemoryFile, SaveIntoAMissingDirectoryFails)
{
    const ChipMemoryFile file("/nonexistent-directory-for-comapi32-test/COM1.chip");
    EXPECT_FALSE(file.Save(ChipMemory{}));
}

TEST(ChipMemoryFile, WhatIsNoSmallFileIsNotReadAndSaveReplacesIt)
{
    struct Row {
        const char* label;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Row> rows = {
        {"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
        {"devZero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"overSizeLimit",
         [](const std::string& path) {
             std::ofstream(path) << "th=1\ntl=2\nstatus=4\n" << std::string(ChipMemoryFile::FileLimit, '#');
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir dir;
        const ChipMemoryFile file(dir / "COM1.chip");
        row.make(file.Path());
        EXPECT_EQ(file.Load(), std::nullopt);
        ASSERT_TRUE(file.Save(ChipMemory{1, 2, 4}));
        EXPECT_EQ(file.Load(), (ChipMemory{1, 2, 4}));
    }
}

TEST(ChipMemoryFile, SaveDoesNotOpenAFifoLeftUnderTheTemporaryName)
{
    TempDir dir;
    const ChipMemoryFile file(dir / "COM1.chip");
    ASSERT_EQ(::mkfifo((file.Path() + ".tmp").c_str(), 0600), 0);
    ASSERT_TRUE(file.Save(ChipMemory{7, 8, 0}));
    EXPECT_EQ(file.Load(), (ChipMemory{7, 8, 0}));
}

TEST(ChipMemoryFile, ParseAcceptsOnlyCompleteInRangeMemory)
{
    struct Row {
        std::string text;
        std::optional<ChipMemory> memory;
    };
    const std::vector<Row> rows = {
        {"th=25\ntl=18\nstatus=2\n", ChipMemory{25, 18, 2}},
        {"status=6\r\ntl=246\r\nth=5", ChipMemory{5, 246, 6}},
        {"# by hand\nth=1\ntl=2\nstatus=4\nextra=9\n", ChipMemory{1, 2, 4}},
        {"th=25\ntl=18\n", std::nullopt},
        {"th=256\ntl=18\nstatus=2\n", std::nullopt},
        {"th=-1\ntl=18\nstatus=2\n", std::nullopt},
        {"th=2x\ntl=18\nstatus=2\n", std::nullopt},
        {"th=\ntl=18\nstatus=2\n", std::nullopt},
        {"", std::nullopt},
        // A line past the limit is skipped, not read as an out-of-range TH.
        {"th=1\ntl=2\nstatus=4\nth=1" + std::string(ChipMemoryFile::LineLimit, '0') + "\n", ChipMemory{1, 2, 4}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChipMemoryFile::Parse(row.text), row.memory) << row.text;
}

}  // namespace
