#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI text held as its lines, edited in place: a write changes only the
// line of its key (or adds one), so comments, other sections, spacing and
// line ends of the rest of the file stay byte for byte. Section and key names
// match without regard to letter case, and the first match wins, as in the
// classic profile functions.
class IniFile {
public:
    explicit IniFile(std::string_view text = {});

    // The value with surrounding blanks removed; nullopt when the section or
    // the key is missing.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

    // Replaces the key's value, or adds the key at the end of its section,
    // or adds the section at the end of the text.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

private:
    struct Line {
        std::string content;  // without its line end
        std::string end;      // "\r\n", "\n", or empty for an unterminated last line
    };

    // Index of the section's header line, or nullopt.
    std::optional<std::size_t> FindSection(std::string_view section) const;
    // One past the last line of the section that starts at header.
    std::size_t SectionEnd(std::size_t header) const;
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
    void Insert(std::size_t at, std::string content);
    void Terminate(std::size_t index);

    std::vector<Line> lines_;
    std::string newline_ = "\n";  // taken from the first line end of the text
};
