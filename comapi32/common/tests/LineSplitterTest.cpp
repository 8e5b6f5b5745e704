#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using comapi32::LineSplitter;

namespace {

constexpr std::size_t Limit = 8;

struct SplitRow {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
};

std::vector<std::string> Lines(const std::vector<std::string>& pieces)
{
    std::vector<std::string> lines;
    LineSplitter splitter(Limit, [&](std::string_view line) { lines.emplace_back(line); });
    for (const auto& piece : pieces)
        splitter.Feed(piece);
    splitter.Finish();
    return lines;
}

class LineSplitterTest : public testing::TestWithParam<SplitRow> {};

TEST_P(LineSplitterTest, GivesTheSameLinesHoweverTheTextArrives)
{
    const SplitRow& row = GetParam();
    EXPECT_EQ(Lines({row.text}), row.lines) << "in one piece";
    std::vector<std::string> bytes;
    for (char c : row.text)
        bytes.emplace_back(1, c);
    EXPECT_EQ(Lines(bytes), row.lines) << "a byte at a time";
    for (std::size_t cut = 0; cut <= row.text.size(); ++cut)
        EXPECT_EQ(Lines({row.text.substr(0, cut), row.text.substr(cut)}), row.lines) << "cut at " << cut;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineSplitterTest,
    testing::Values(SplitRow{"empty", "", {}}, SplitRow{"oneLine", "COM1=a\n", {"COM1=a"}},
                    SplitRow{"noFinalNewline", "a\nb", {"a", "b"}}, SplitRow{"blankLines", "\n\na\n", {"", "", "a"}},
                    SplitRow{"carriageReturnKept", "a\r\n", {"a\r"}},
                    SplitRow{"exactlyTheLimit", "12345678\n", {"12345678"}},
                    SplitRow{"overTheLimitIsSkipped", "123456789\nok\n", {"ok"}},
                    SplitRow{"overlongLast", "ok\n123456789", {"ok"}},
                    SplitRow{"overlongBetween", "a\n" + std::string(100, 'x') + "\nb\n", {"a", "b"}},
                    SplitRow{"nulInside", std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    [](const testing::TestParamInfo<SplitRow>& info) { return std::string(info.param.label); });

}  // namespace
