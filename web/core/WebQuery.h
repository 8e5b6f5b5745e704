#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// What a request for data asked: the span, the number of columns, the format
// and the log. Times are instants (seconds since the epoch, UTC).
struct WebQuery {
    enum class Format { Json, Csv };

    std::optional<int64_t> from;
    std::optional<int64_t> to;
    int points = 0;
    Format format = Format::Json;
    size_t log = 0;  // by its place on the command line
};

// Reads the decoded parameters of a query, each name at most once: from and
// to (ISO 8601, local time when without an offset, or seconds since the
// epoch; a date alone as to takes in that whole day, as tervalo-chart's --to
// does), points, format (json, csv) and log (0, 1, ...). Anything else is
// refused with a one-line reason.
class WebQueryParser {
public:
    using Parameter = std::pair<std::string_view, std::string_view>;
    // The instant a local time (seconds of the local clock from 1970) means.
    using LocalToInstant = std::function<int64_t(int64_t)>;

    // More columns than the widest screen has pixels.
    static constexpr int MostPoints = 10000;
    static constexpr int DefaultPoints = 1000;
    static constexpr size_t MostParameters = 8;
    // Longer than any time or number this takes.
    static constexpr size_t LongestValue = 32;

    static std::variant<WebQuery, std::string> Parse(std::span<const Parameter> parameters,
                                                     const LocalToInstant& localToInstant);

    struct Time {
        int64_t seconds = 0;  // since the epoch; of the local clock when !hasOffset
        bool hasOffset = false;
    };
    // "2005-03-14T12:30:05", "2005-03-14 12:30", "2005-03-14", each with
    // "Z" or "+03:00" after the time or nothing; or digits alone (epoch
    // seconds), read by DateArgument. asEnd: a date alone is its last second.
    static std::optional<Time> ParseTime(std::string_view text, bool asEnd);
};
