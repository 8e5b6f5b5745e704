/*
 * Builds errors as a kind plus a finished text. The file errors share FileMessage, which quotes
 * the full path and adds the system's words for the error number; ShownErrorText completes a
 * text's end for display.
 */
#include "SummaryError.h"

#include "Cp1251.h"

#include <filesystem>
#include <system_error>

namespace {

std::string FullPath(std::string_view fileName)
{
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    // Without a working directory to name, the message still gives the bare file name.
    if (error) {
        return std::string(fileName);
    }
    return (directory / std::filesystem::path(fileName)).string();
}

std::string FileMessage(std::string_view head, std::string_view fileName, int errorNumber)
{
    std::string text(head);
    text += '"';
    text += FullPath(fileName);
    text += "\". ";
    text += std::generic_category().message(errorNumber);
    return text;
}

} // namespace

SummaryError SummaryError::LogUnreadable(std::string_view fileName, int errorNumber)
{
    return {Kind::LogUnreadable, FileMessage("Cannot open file ", fileName, errorNumber)};
}

SummaryError SummaryError::NotAnInteger(std::string_view field)
{
    return {Kind::NotAnInteger, "'" + Cp1251ToUtf8(field) + "' is not a valid integer value"};
}

SummaryError SummaryError::ReportUnwritable(std::string_view fileName, int errorNumber)
{
    return {Kind::ReportUnwritable, FileMessage("Cannot create file ", fileName, errorNumber)};
}

std::string ShownErrorText(std::string_view text)
{
    std::string shown(text);
    // Letters, digits and non-ASCII UTF-8 bytes get a full stop, while a text ending in '.', '!'
    // or ')' stays as it is. Without the cast, bytes from 0x80 on would be negative where char is
    // signed and fail the test.
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
        shown += '.';
    }
    return shown;
}
