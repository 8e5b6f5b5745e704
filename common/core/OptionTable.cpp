/*
 * Reads a command line in one pass from left to right and sorts each word into an operand, a
 * request for help or version, one of the program's own options, or an option let through for a
 * library. The first fault and the first request are kept aside while reading goes on, and the
 * outcome is chosen only at the end. The order of the tests inside the loop is part of the rules:
 * a word taken as an option's value is stepped over and never tested itself.
 */
#include "OptionTable.h"

#include "QuotedText.h"

#include <array>

namespace {

constexpr std::string_view Help = "--help";
constexpr std::string_view ShortHelp = "-h";
constexpr std::string_view Version = "--version";
constexpr std::string_view LongPrefix = "--";
// The same text as LongPrefix, but compared with the whole word. Parse tests it before the prefix,
// or "--" would be looked up as an option without a name.
constexpr std::string_view EndOfOptions = "--";
constexpr char ValueSeparator = '=';

// Qt 6's own options: the platform's, QGuiApplication's and QApplication's.
// Only -style and -stylesheet also take "=value".
constexpr std::array QtPassedOptions = {
    OptionTable::PassedOption{"platform", true},        OptionTable::PassedOption{"platformpluginpath", true},
    OptionTable::PassedOption{"platformtheme", true},   OptionTable::PassedOption{"plugin", true},
    OptionTable::PassedOption{"qwindowgeometry", true}, OptionTable::PassedOption{"qwindowicon", true},
    OptionTable::PassedOption{"qwindowtitle", true},    OptionTable::PassedOption{"session", true},
    OptionTable::PassedOption{"display", true},         OptionTable::PassedOption{"geometry", true},
    OptionTable::PassedOption{"style", true},           OptionTable::PassedOption{"stylesheet", true},
    OptionTable::PassedOption{"reverse", false},        OptionTable::PassedOption{"widgetcount", false},
    OptionTable::PassedOption{"nograb", false},         OptionTable::PassedOption{"dograb", false},
};
constexpr std::array<std::string_view, 2> JoinedValueOptions = {"style", "stylesheet"};

bool TakesJoinedValue(std::string_view name)
{
    for (const std::string_view joined : JoinedValueOptions) {
        if (name == joined)
            return true;
    }
    return false;
}

// "-platform" or "--platform" as "platform"; anything else as it is.
std::string_view WithoutDashes(std::string_view word)
{
    // Two dashes are tried first: "--platform" also starts with one, and would come out as
    // "-platform".
    if (word.starts_with(LongPrefix))
        return word.substr(LongPrefix.size());
    if (word.starts_with('-'))
        return word.substr(1);
    return word;
}

std::string Quoted(std::string_view word)
{
    return QuotedText(word, '\'');
}

}  // namespace

bool OptionTable::Words::Has(std::string_view name) const
{
    for (const Given& given : options) {
        if (given.name == name)
            return true;
    }
    return false;
}

// Gives the first match. A flag that was given yields an empty string, which is not the same as
// nothing.
std::optional<std::string> OptionTable::Words::Value(std::string_view name) const
{
    for (const Given& given : options) {
        if (given.name == name)
            return given.value;
    }
    return std::nullopt;
}

std::vector<std::string> OptionTable::Words::Values(std::string_view name) const
{
    std::vector<std::string> values;
    for (const Given& given : options) {
        if (given.name == name)
            values.push_back(given.value);
    }
    return values;
}

// Syntax holds spans, so only the views are copied: the arrays of rows must outlive the table. The
// names in a parsed Words point to the rows' texts too.
OptionTable::OptionTable(Syntax syntax) : syntax_(syntax) {}

std::span<const OptionTable::PassedOption> OptionTable::QtOptions()
{
    return QtPassedOptions;
}

const OptionTable::Option* OptionTable::Row(std::string_view name) const
{
    for (const Option& option : syntax_.options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// Looks a word up among the options let through: "--style=fusion" finds "style" and sets
// joinedValue, while "-platform=xcb" finds nothing, as that option takes its value only as the
// next word. joinedValue means something only when a row is returned.
const OptionTable::PassedOption* OptionTable::Passed(std::string_view word, bool& joinedValue) const
{
    joinedValue = false;
    std::string_view name = WithoutDashes(word);
    if (const auto separator = name.find(ValueSeparator); separator != std::string_view::npos) {
        name = name.substr(0, separator);
        if (!TakesJoinedValue(name))
            return nullptr;
        joinedValue = true;
    }
    for (const PassedOption& option : syntax_.passed) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

OptionTable::Outcome OptionTable::Parse(int argc, const char* const argv[]) const
{
    std::vector<std::string_view> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return Parse(words);
}

OptionTable::Outcome OptionTable::Parse(std::span<const std::string_view> words) const
{
    std::optional<Asked> asked;
    std::string problem;
    Words line;
    // Only the first fault is told; the rest of the line is still read for
    // a help or version asked for after it.
    const auto wrong = [&problem](std::string text) {
        if (problem.empty())
            problem = std::move(text);
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // A lone "-" is an operand, and after "--" so is every word, "--help" included.
        if (optionsEnded || !word.starts_with('-') || word == "-") {
            if (line.operands.size() < syntax_.operands)
                line.operands.emplace_back(word);
            else
                wrong("unexpected argument " + Quoted(word));
            continue;
        }
        if (word == EndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (word == Help || word == ShortHelp) {
            // value_or keeps an earlier request: "--version --help" asks for the version.
            asked = asked.value_or(Asked::Help);
            continue;
        }
        if (word == Version) {
            asked = asked.value_or(Asked::Version);
            continue;
        }
        if (word.starts_with(LongPrefix)) {
            const std::size_t separator = word.find(ValueSeparator);
            const bool joined = separator != std::string_view::npos;
            // Without a separator its position is npos and substr gives the whole word. With one,
            // the split is at the first "=", so "--log=a=b" has the value "a=b".
            const std::string_view option = word.substr(0, separator);
            if (joined && (option == Help || option == Version)) {
                wrong("option " + Quoted(option) + " takes no value");
                continue;
            }
            // Only words with two dashes get here: "-log" does not find the row "log" and ends as
            // unknown unless it is an option let through. A row of the program's own goes before
            // one let through under the same name.
            if (const Option* row = Row(option.substr(LongPrefix.size()))) {
                std::string value;
                if (!row->takesValue && joined) {
                    wrong("option " + Quoted(option) + " takes no value");
                    continue;
                }
                if (joined) {
                    value = word.substr(separator + 1);
                } else if (row->takesValue) {
                    if (i + 1 == words.size()) {
                        wrong("option " + Quoted(option) + " needs a value");
                        continue;
                    }
                    // Stepping i here keeps the value from being read as a word of its own, even
                    // when it looks like an option.
                    value = words[++i];
                }
                // Tested after the value was taken, so the value of a repeated option is not
                // mistaken for an operand.
                if (!row->repeats && line.Has(row->name))
                    wrong("option " + Quoted(option) + " given twice");
                else
                    line.options.push_back({row->name, std::move(value)});
                continue;
            }
        }
        bool joinedValue = false;
        if (const PassedOption* passed = Passed(word, joinedValue)) {
            if (passed->takesValue && !joinedValue) {
                if (i + 1 == words.size())
                    wrong("option " + Quoted(word) + " needs a value");
                // The value is the library's to read, but it must be skipped here, or "xcb" in
                // "-platform xcb" would count as an operand. When the value is missing, i moves
                // past the end and the loop stops.
                ++i;
            }
            continue;
        }
        wrong("unknown option " + Quoted(word));
    }
    // A request goes before any fault, wherever the two stood on the line.
    if (asked)
        return *asked;
    if (!problem.empty())
        return problem;
    return line;
}
