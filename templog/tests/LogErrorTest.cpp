#include "LogError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// The full path in UTF-8 with the system's own separator, whatever the
// narrow code page is (on Windows, the ANSI one cannot hold "История").
std::string InWorkingDirectory(std::u8string_view name)
{
    const std::u8string path = (std::filesystem::current_path() / name).u8string();
    return {path.begin(), path.end()};
}

TEST(LogErrorTest, FileErrorsNameTheFullPathAndTheSystemReason)
{
    EXPECT_EQ(LogError::LogUnreadable("log.txt", ENOENT).text,
              "Cannot open file \"" + InWorkingDirectory(u8"log.txt") + "\". " + std::strerror(ENOENT));
    EXPECT_EQ(FileErrorText("Cannot create file ", "t.txt", ENOSPC),
              "Cannot create file \"" + InWorkingDirectory(u8"t.txt") + "\". " + std::strerror(ENOSPC));
    EXPECT_EQ(LogError::LogUnreadable("История.txt", ENOENT).text,
              "Cannot open file \"" + InWorkingDirectory(u8"История.txt") + "\". " + std::strerror(ENOENT));
    EXPECT_TRUE(InWorkingDirectory(u8"История.txt").ends_with("История.txt"));
}

TEST(LogErrorTest, NotAnIntegerQuotesTheFieldDecodedFromWindows1251)
{
    EXPECT_EQ(LogError::NotAnInteger("2x").text, "'2x' is not a valid integer value");
    EXPECT_EQ(LogError::NotAnInteger("").text, "'' is not a valid integer value");
    // А, я, Ё, the euro sign, and the one byte without a character.
    EXPECT_EQ(LogError::NotAnInteger("\xC0\xFF\xA8").text, "'Ая\xD0\x81' is not a valid integer value");
    EXPECT_EQ(LogError::NotAnInteger("\x88\x98").text, "'\xE2\x82\xAC\xEF\xBF\xBD' is not a valid integer value");
}

// A control byte of the field is echoed as an escape (a NUL would cut the
// text short, a tab or an escape sequence act on the terminal); every other
// byte is the field's Windows-1251 text, unchanged.
TEST(LogErrorTest, NotAnIntegerShowsControlBytesAsEscapes)
{
    const struct {
        std::string field;
        std::string shown;
    } cases[] = {
        {std::string("2\0 ", 3), "2\\0 "},
        {std::string("\0\0\0", 3), "\\0\\0\\0"},
        {"\t5", "\\t5"},
        {"\r\n", "\\r\\n"},
        {"\x01\x1B\x1F", "\\x01\\x1B\\x1F"},
        {"5\x7F", "5\\x7F"},
        // Printable bytes as they were, a backslash and a space among them.
        {" -5", " -5"},
        {"\\0", "\\0"},
        {"~\xC0\xFF", "~Ая"},
        {"\xA0\xAD\x98", "\xC2\xA0\xC2\xAD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogError::NotAnInteger(c.field).text, "'" + c.shown + "' is not a valid integer value") << c.shown;
    }
}

TEST(LogErrorTest, ShownTextEndsInAFullStopAfterCharactersAboveIt)
{
    EXPECT_EQ(ShownErrorText("No such file or directory"), "No such file or directory.");
    EXPECT_EQ(ShownErrorText("'' is not a valid integer value"), "'' is not a valid integer value.");
    EXPECT_EQ(ShownErrorText("Done."), "Done.");
    EXPECT_EQ(ShownErrorText("Why?"), "Why?.");     // "?" sorts above "."
    EXPECT_EQ(ShownErrorText("a, b -"), "a, b -");  // "-" sorts below "."
    EXPECT_EQ(ShownErrorText("Ошибка"), "Ошибка.");
    EXPECT_EQ(ShownErrorText(""), "");
}

}  // namespace
