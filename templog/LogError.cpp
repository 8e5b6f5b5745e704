#include "LogError.h"

#include "Cp1251.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

std::string FullPath(std::string_view fileName)
{
    // UTF-8 both ways: a narrow path is the ANSI code page's on some systems.
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) {
        return std::string(fileName);
    }
    const std::u8string whole = (directory / std::u8string(fileName.begin(), fileName.end())).u8string();
    return {whole.begin(), whole.end()};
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

// A control byte shown as an escape, so that a NUL does not cut the message
// short and a tab or an escape sequence does not act on the terminal;
// everything else is the log's Windows-1251 text, as it was.
std::string VisibleField(std::string_view field)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    constexpr unsigned char FirstPrintable = 0x20;
    constexpr unsigned char Delete = 0x7F;
    std::string shown;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= FirstPrintable && byte != Delete) {
            shown += Cp1251ToUtf8(std::string_view(&c, 1));
            continue;
        }
        switch (c) {
        case '\0':
            shown += "\\0";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        default:
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0xF];
        }
    }
    return shown;
}

}  // namespace

LogError LogError::LogUnreadable(std::string_view fileName, int errorNumber)
{
    return {Kind::LogUnreadable, FileErrorText("Cannot open file ", fileName, errorNumber)};
}

LogError LogError::LogUnreadable(std::string_view fileName, std::string_view reason)
{
    return {Kind::LogUnreadable, FileMessage("Cannot open file ", fileName, reason)};
}

LogError LogError::LogChanged(std::string_view fileName)
{
    return {Kind::LogUnreadable, FileMessage("Cannot read file ", fileName, "The log changed while it was read")};
}

LogError LogError::NotAnInteger(std::string_view field)
{
    // Appended in turn: GCC 12 misreads "'" + std::string&& as an
    // overlapping copy (-Wrestrict) once inlined.
    constexpr std::string_view After = "' is not a valid integer value";
    const std::string shown = VisibleField(field);
    std::string text;
    text.reserve(1 + shown.size() + After.size());
    text += '\'';
    text += shown;
    text += After;
    return {Kind::NotAnInteger, std::move(text)};
}

std::string FileErrorText(std::string_view head, std::string_view fileName, int errorNumber)
{
    return FileMessage(head, fileName, std::generic_category().message(errorNumber));
}

std::string ShownErrorText(std::string_view text)
{
    std::string shown(text);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
        shown += '.';
    }
    return shown;
}
