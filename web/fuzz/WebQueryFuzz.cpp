// The query reader on any bytes: the input is cut into parameters at '&'
// and into name and value at the first '=', as the server hands them over.

#include "WebQuery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<WebQueryParser::Parameter> parameters;
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('&', start), input.size());
        const std::string_view piece = input.substr(start, end - start);
        const size_t equals = piece.find('=');
        parameters.emplace_back(piece.substr(0, equals),
                                equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
        start = end + 1;
    }
    const auto parsed = WebQueryParser::Parse(parameters, [](int64_t local) { return local - 3600; });
    if (const auto* query = std::get_if<WebQuery>(&parsed)) {
        // What is taken is within its bounds.
        if (query->points < 1 || query->points > WebQueryParser::MostPoints
            || (query->from && query->to && *query->from > *query->to)) {
            std::abort();
        }
    } else if (std::get<std::string>(parsed).find('\n') != std::string::npos) {
        std::abort();  // a reason is one line
    }
    return 0;
}
