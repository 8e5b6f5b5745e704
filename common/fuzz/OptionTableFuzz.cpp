// Any bytes as a command line (split at NUL bytes, as the kernel hands argv
// over): no crash; a line that runs holds only the table's rows, each once
// unless it repeats; and that line written out again in one plain form
// ("--name=value", "--", the operands) reads back as the same words.

#include "OptionTable.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array Rows = {
    OptionTable::Option{"log", true, true},
    OptionTable::Option{"port", true},
    OptionTable::Option{"json"},
};
constexpr std::size_t Operands = 2;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(const OptionTable::Words& a, const OptionTable::Words& b)
{
    if (a.operands != b.operands || a.options.size() != b.options.size())
        return false;
    for (std::size_t i = 0; i < a.options.size(); ++i) {
        if (a.options[i].name != b.options[i].name || a.options[i].value != b.options[i].value)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A window program's table, with Qt's options let through.
    OptionTable({Rows, Operands, OptionTable::QtOptions()}).Parse(words);

    const OptionTable table({Rows, Operands});
    const OptionTable::Outcome outcome = table.Parse(words);
    if (const auto* problem = std::get_if<std::string>(&outcome)) {
        Check(!problem->empty());
        return 0;
    }
    const auto* line = std::get_if<OptionTable::Words>(&outcome);
    if (line == nullptr)
        return 0;
    Check(line->operands.size() <= Operands);
    std::vector<std::string> written;
    for (const OptionTable::Given& given : line->options) {
        const OptionTable::Option* row = nullptr;
        for (const OptionTable::Option& option : Rows) {
            if (option.name == given.name)
                row = &option;
        }
        Check(row != nullptr);
        Check(row->repeats || line->Values(given.name).size() == 1);
        Check(row->takesValue || given.value.empty());
        written.push_back("--" + std::string(given.name) + (row->takesValue ? "=" + given.value : ""));
    }
    written.emplace_back("--");
    written.insert(written.end(), line->operands.begin(), line->operands.end());
    const std::vector<std::string_view> again(written.begin(), written.end());
    const OptionTable::Outcome reread = table.Parse(again);
    Check(std::holds_alternative<OptionTable::Words>(reread) && Same(std::get<OptionTable::Words>(reread), *line));
    return 0;
}
