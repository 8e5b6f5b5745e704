#include "IniFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr std::string_view Blanks = " \t";

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(Blanks);
    return s.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "[name]" with optional blanks: the name, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsBlank(std::string_view line)
{
    return Trim(line).empty();
}

}  // namespace

IniFile::IniFile(std::string_view text)
{
    std::size_t pos = 0;
    bool newlineSeen = false;
    while (pos < text.size()) {
        const auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines_.push_back({std::string(text.substr(pos)), {}});
            break;
        }
        const bool crlf = lf > pos && text[lf - 1] == '\r';
        const std::size_t contentEnd = crlf ? lf - 1 : lf;
        lines_.push_back({std::string(text.substr(pos, contentEnd - pos)), crlf ? "\r\n" : "\n"});
        if (!newlineSeen) {
            newline_ = lines_.back().end;
            newlineSeen = true;
        }
        pos = lf + 1;
    }
}

std::optional<std::size_t> IniFile::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].content);
        if (name && SameName(*name, section))
            return i;
    }
    return std::nullopt;
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionName(lines_[i].content))
        ++i;
    return i;
}

std::optional<std::size_t> IniFile::FindKey(std::size_t header, std::string_view key) const
{
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const std::string_view line = lines_[i].content;
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && SameName(Trim(line.substr(0, eq)), key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const auto header = FindSection(section);
    if (!header)
        return std::nullopt;
    const auto line = FindKey(*header, key);
    if (!line)
        return std::nullopt;
    const std::string_view content = lines_[*line].content;
    return std::string(Trim(content.substr(content.find('=') + 1)));
}

void IniFile::Terminate(std::size_t index)
{
    if (lines_[index].end.empty())
        lines_[index].end = newline_;
}

void IniFile::Insert(std::size_t at, std::string content)
{
    if (at > 0)
        Terminate(at - 1);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(content), newline_});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const auto header = FindSection(section);
    if (!header) {
        // A blank line keeps the new section apart from what went before.
        if (!lines_.empty() && !IsBlank(lines_.back().content))
            Insert(lines_.size(), {});
        // Appended in turn: GCC 12 misreads "[" + std::string&& as an
        // overlapping copy (-Wrestrict) once inlined.
        std::string heading;
        heading.reserve(section.size() + 2);
        heading += '[';
        heading += section;
        heading += ']';
        Insert(lines_.size(), std::move(heading));
        Insert(lines_.size(), std::string(key) + "=" + std::string(value));
        return;
    }
    if (const auto line = FindKey(*header, key)) {
        // The key keeps the spelling the file gave it.
        const std::string_view content = lines_[*line].content;
        const std::string name(Trim(content.substr(0, content.find('='))));
        lines_[*line].content = name + "=" + std::string(value);
        return;
    }
    // After the section's last non-blank line, so the blank lines that part
    // it from the next section stay where they are.
    std::size_t at = SectionEnd(*header);
    while (at > *header + 1 && IsBlank(lines_[at - 1].content))
        --at;
    Insert(at, std::string(key) + "=" + std::string(value));
}

std::string IniFile::Text() const
{
    std::string text;
    for (const Line& line : lines_)
        text += line.content + line.end;
    return text;
}
