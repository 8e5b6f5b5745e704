#include "IniFile.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniFileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniFileReadTest, FindsTheFirstMatchIgnoringCaseAndBlanks)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniFile(c.text).ReadString(c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, IniFileReadTest,
    testing::Values(ReadCase{"plain", "[General]\nLeft=10\n", "General", "Left", "10"},
                    ReadCase{"caseOfNames", "[GENERAL]\ncom PORT=3\n", "General", "COM port", "3"},
                    ReadCase{"blanksAround", "  [ General ]  \n  COM port \t=  4  \n", "General", "COM port", "4"},
                    ReadCase{"crlf", "[General]\r\nTop=7\r\n", "General", "Top", "7"},
                    ReadCase{"lastLineUnterminated", "[General]\nTop=8", "General", "Top", "8"},
                    ReadCase{"emptyValue", "[General]\nTop=\n", "General", "Top", ""},
                    ReadCase{"otherSectionOnly", "[Other]\nLeft=1\n", "General", "Left", std::nullopt},
                    ReadCase{"keyInOtherSection", "[General]\nTop=1\n[Other]\nLeft=1\n", "General", "Left",
                             std::nullopt},
                    ReadCase{"commentedOut", "[General]\n;Left=1\n", "General", "Left", std::nullopt},
                    ReadCase{"firstKeyWins", "[General]\nLeft=1\nLeft=2\n", "General", "Left", "1"},
                    ReadCase{"firstSectionWins", "[General]\nLeft=1\n[General]\nLeft=2\n", "General", "Left", "1"},
                    ReadCase{"lineWithoutEquals", "[General]\nLeft\nLeft=5\n", "General", "Left", "5"},
                    ReadCase{"emptyText", "", "General", "Left", std::nullopt}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    const char* before;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniFileWriteTest : public testing::TestWithParam<WriteCase> {};

// The three keys as the settings are saved, in their order.
TEST_P(IniFileWriteTest, ChangesOnlyTheLinesOfItsKeys)
{
    IniFile ini(GetParam().before);
    ini.WriteString("General", "Left", "221");
    ini.WriteString("General", "Top", "180");
    ini.WriteString("General", "COM port", "2");
    EXPECT_EQ(ini.Text(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, IniFileWriteTest,
    testing::Values(
        WriteCase{"newFile", "", "[General]\nLeft=221\nTop=180\nCOM port=2\n"},
        WriteCase{"valuesReplacedInPlace", "[General]\nCOM port=4\nLeft=1\nTop=2\n",
                  "[General]\nCOM port=2\nLeft=221\nTop=180\n"},
        WriteCase{"spellingOfKeyKept", "[general]\n  com Port = 4 \n", "[general]\ncom Port=2\nLeft=221\nTop=180\n"},
        WriteCase{"commentsAndOtherSectionsKept",
                  "; settings\n[Other]\nkey = value ; not a comment\n\n[General]\n# note\nTop=5\n\n[Last]\nx=1\n; tail",
                  "; settings\n[Other]\nkey = value ; not a comment\n\n[General]\n# note\nTop=180\nLeft=221\n"
                  "COM port=2\n\n[Last]\nx=1\n; tail"},
        WriteCase{"sectionAddedAfterOtherContent", "[Other]\na=1",
                  "[Other]\na=1\n\n[General]\nLeft=221\nTop=180\nCOM port=2\n"},
        WriteCase{"sectionAddedAfterBlankLine", "[Other]\na=1\n\n",
                  "[Other]\na=1\n\n[General]\nLeft=221\nTop=180\nCOM port=2\n"},
        WriteCase{"crlfFileGetsCrlfLines", "[Other]\r\na=1\r\n",
                  "[Other]\r\na=1\r\n\r\n[General]\r\nLeft=221\r\nTop=180\r\nCOM port=2\r\n"},
        WriteCase{"keyAddedToUnterminatedLastLine", "[General]\nTop=1", "[General]\nTop=180\nLeft=221\nCOM port=2\n"},
        WriteCase{"eightBitBytesUntouched", "[\xc8\xf1\xf2]\n\xe8=\xff\n[General]\nLeft=0\n",
                  "[\xc8\xf1\xf2]\n\xe8=\xff\n[General]\nLeft=221\nTop=180\nCOM port=2\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

}  // namespace
