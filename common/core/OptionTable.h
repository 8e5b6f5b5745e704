#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A program's options as a table of rows, read from its command line with
// the same rules in every program:
// - "--name value" and "--name=value" alike; a value is the next word,
//   whatever it looks like ("--log --help" names a log "--help");
// - -h, --help and --version in every program, asked for anywhere on the
//   line as a word of their own; the first of them wins over whatever else
//   is wrong on the line;
// - "--" ends the options: the words after it are operands;
// - otherwise the first wrong word, in order, is told: an option unknown
//   ("unknown option 'X'", X as given), one without its value, a value
//   joined to an option that takes none, an option given twice that may be
//   given once, an operand too many.
// Rows are found by name; their order means nothing. Plain C++, so that a
// program without Qt reads its line with it too.
class OptionTable {
public:
    struct Option {
        std::string_view name;  // without its dashes: "log"
        bool takesValue = false;
        bool repeats = false;  // may be given more than once, each value kept
    };

    // An option a library reads itself from the same command line (Qt's
    // -platform, say): let through, with one dash or two, with its value.
    struct PassedOption {
        std::string_view name;  // without its dashes: "platform"
        bool takesValue;
    };

    struct Syntax {
        std::span<const Option> options = {};  // besides -h, --help and --version
        std::size_t operands = 0;              // words that are no option, at most
        std::span<const PassedOption> passed = {};
    };

    struct Given {
        std::string_view name;  // the row's
        std::string value;      // empty for a flag
    };

    // A line to run with: the options in the order given, and the operands.
    struct Words {
        std::vector<Given> options;
        std::vector<std::string> operands;

        bool Has(std::string_view name) const;
        // The value of an option given once; nothing when it was not given.
        std::optional<std::string> Value(std::string_view name) const;
        std::vector<std::string> Values(std::string_view name) const;
    };

    enum class Asked { Help, Version };

    // The words to run with, the help or the version asked for, or what is
    // wrong (without the program's name).
    using Outcome = std::variant<Words, Asked, std::string>;

    explicit OptionTable(Syntax syntax);

    // words: the command line without the program's name.
    Outcome Parse(std::span<const std::string_view> words) const;
    Outcome Parse(int argc, const char* const argv[]) const;

    // The options QGuiApplication and QApplication take, with one dash or two.
    static std::span<const PassedOption> QtOptions();

private:
    const Option* Row(std::string_view name) const;
    const PassedOption* Passed(std::string_view word, bool& joinedValue) const;

    Syntax syntax_;
};
