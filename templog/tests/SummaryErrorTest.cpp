/*
 * Compares the error texts shown to the user, byte for byte, with what they should be: file
 * errors, a field that is no integer, and the closing full stop.
 */
#include "SummaryError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

TEST(SummaryErrorTest, FileErrorsNameTheFullPathAndTheSystemReason)
{
    // The names given are relative, so the full path expected starts at the working directory. The
    // reason is taken from strerror because its wording differs between systems.
    const std::string directory = std::filesystem::current_path().string();
    EXPECT_EQ(SummaryError::LogUnreadable("log.txt", ENOENT).text,
              "Cannot open file \"" + directory + "/log.txt\". " + std::strerror(ENOENT));
    EXPECT_EQ(SummaryError::ReportUnwritable("t.txt", ENOSPC).text,
              "Cannot create file \"" + directory + "/t.txt\". " + std::strerror(ENOSPC));
}

TEST(SummaryErrorTest, NotAnIntegerQuotesTheFieldDecodedFromWindows1251)
{
    EXPECT_EQ(SummaryError::NotAnInteger("2x").text, "'2x' is not a valid integer value");
    EXPECT_EQ(SummaryError::NotAnInteger("").text, "'' is not a valid integer value");
    // А, я, Ё, the euro sign, and the one byte without a character.
    EXPECT_EQ(SummaryError::NotAnInteger("\xC0\xFF\xA8").text, "'Ая\xD0\x81' is not a valid integer value");
    // Byte 0x98 has no character in Windows-1251 and comes out as U+FFFD, not dropped.
    EXPECT_EQ(SummaryError::NotAnInteger("\x88\x98").text, "'\xE2\x82\xAC\xEF\xBF\xBD' is not a valid integer value");
}

TEST(SummaryErrorTest, ShownTextEndsInAFullStopAfterCharactersAboveIt)
{
    EXPECT_EQ(ShownErrorText("No such file or directory"), "No such file or directory.");
    EXPECT_EQ(ShownErrorText("'' is not a valid integer value"), "'' is not a valid integer value.");
    EXPECT_EQ(ShownErrorText("Done."), "Done.");
    EXPECT_EQ(ShownErrorText("Why?"), "Why?.");     // "?" sorts above "."
    EXPECT_EQ(ShownErrorText("a, b -"), "a, b -");  // "-" sorts below "."
    // The last byte here is above 0x7F, negative where char is signed, yet it must still count as
    // above the full stop.
    EXPECT_EQ(ShownErrorText("Ошибка"), "Ошибка.");
    EXPECT_EQ(ShownErrorText(""), "");
}

}  // namespace
