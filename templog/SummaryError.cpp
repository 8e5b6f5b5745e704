#include "SummaryError.h"

#include "Cp1251.h"

#include <filesystem>
#include <system_error>

namespace {

std::string FullPath(std::string_view fileName)
{
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) {
        return std::string(fileName);
    }
    return (directory / std::filesystem::path(fileName)).string();
}

std::string FileMessage(std::string_view head, std::string_view fileName, std::string_view reason)
{
    std::string text(head);
    text += '"';
    text += FullPath(fileName);
    text += "\". ";
    text += reason;
    return text;
}

std::string FileMessage(std::string_view head, std::string_view fileName, int errorNumber)
{
    return FileMessage(head, fileName, std::generic_category().message(errorNumber));
}

}  // namespace

SummaryError SummaryError::LogUnreadable(std::string_view fileName, int errorNumber)
{
    return {Kind::LogUnreadable, FileMessage("Cannot open file ", fileName, errorNumber)};
}

SummaryError SummaryError::LogUnreadable(std::string_view fileName, std::string_view reason)
{
    return {Kind::LogUnreadable, FileMessage("Cannot open file ", fileName, reason)};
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
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
        shown += '.';
    }
    return shown;
}
