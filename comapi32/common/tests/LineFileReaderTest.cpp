#include "LineFileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using comapi32::LineFileReader;
using Result = LineFileReader::Result;

namespace {

constexpr LineFileReader::Limits Limits{64, 16};

// What stands at the path the reader is given.
enum class Thing { Missing, Regular, AtFileLimit, OverFileLimit, Fifo, DevZero, Directory, Unreadable, LinkToRegular };

struct ReadRow {
    const char* label;
    Thing thing;
    Result result;
    std::vector<std::string> lines;  // handed on
};

class LineFileReaderTest : public testing::TestWithParam<ReadRow> {
protected:
    LineFileReaderTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "comapi32-reader-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ~LineFileReaderTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Make(Thing thing) const
    {
        const std::string path = dir_ + "/file";
        const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
        switch (thing) {
        case Thing::Missing:
            break;
        case Thing::Regular:
            write("one\n" + std::string(20, 'x') + "\ntwo");
            break;
        case Thing::AtFileLimit:
            write(std::string(63, '#') + "\n");
            break;
        case Thing::OverFileLimit:
            write("one\n" + std::string(61, '#'));
            break;
        case Thing::Fifo:
            mkfifo(path.c_str(), 0600);
            break;
        case Thing::DevZero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case Thing::Directory:
            std::filesystem::create_directory(path);
            break;
        case Thing::Unreadable:
            write("one\n");
            std::filesystem::permissions(path, std::filesystem::perms::none);
            break;
        case Thing::LinkToRegular:
            std::ofstream(dir_ + "/target") << "one\n";
            std::filesystem::create_symlink(dir_ + "/target", path);
            break;
        }
        return path;
    }

    std::string dir_;
};

TEST_P(LineFileReaderTest, ReadsOnlyARegularFileWithinTheLimits)
{
    if (GetParam().thing == Thing::Unreadable && geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    std::vector<std::string> lines;
    const Result result =
        LineFileReader::Read(Make(GetParam().thing), Limits, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Things, LineFileReaderTest,
                         testing::Values(ReadRow{"missing", Thing::Missing, Result::Missing, {}},
                                         // The line of twenty is over the line limit.
                                         ReadRow{"regular", Thing::Regular, Result::Read, {"one", "two"}},
                                         ReadRow{"atFileLimit", Thing::AtFileLimit, Result::Read, {}},
                                         ReadRow{"overFileLimit", Thing::OverFileLimit, Result::TooLarge, {}},
                                         ReadRow{"fifo", Thing::Fifo, Result::NotRegular, {}},
                                         ReadRow{"devZero", Thing::DevZero, Result::NotRegular, {}},
                                         ReadRow{"directory", Thing::Directory, Result::NotRegular, {}},
                                         ReadRow{"unreadable", Thing::Unreadable, Result::Unreadable, {}},
                                         ReadRow{"linkToRegular", Thing::LinkToRegular, Result::Read, {"one"}}),
                         [](const testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.label); });

}  // namespace
