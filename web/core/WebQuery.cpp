/*
 * Turns the decoded name and value pairs of a request into a WebQuery, or into a one-line reason
 * for refusing them. Parse goes through the pairs once and stops at the first fault; a time passes
 * through ParseTime and, when it has no offset, through the caller's localToInstant. The default
 * column count and the order of the two ends depend on the whole query, so they are settled after
 * the loop. Nothing is kept between calls.
 */
#include "WebQuery.h"

#include "DateArgument.h"

#include <array>
#include <charconv>

namespace {

constexpr std::string_view From = "from";
constexpr std::string_view To = "to";
constexpr std::string_view Points = "points";
constexpr std::string_view Format = "format";
constexpr std::string_view Log = "log";
constexpr std::string_view Json = "json";
constexpr std::string_view Csv = "csv";
// No reading lies outside these years (local times as written).
constexpr int64_t FirstSecond = -2208988800;  // 1900-01-01T00:00:00
constexpr int64_t LastSecond = 253402300799;  // 9999-12-31T23:59:59
constexpr size_t MostLogs = 64;

// Takes digits alone: a sign, a space or an empty text gives nothing. Eighteen digits stay below
// 10^18, which int64_t holds, so the sum can't overflow; "42" goes 0, 4, 42.
std::optional<int64_t> WholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A name from the request as a reason shows it: short, on one line.
std::string Shown(std::string_view name)
{
    std::string shown(name.substr(0, WebQueryParser::LongestValue));
    for (char& c : shown) {
        // Without the cast, a signed char would make the bytes of UTF-8 letters negative, and they
        // would be replaced as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

}  // namespace

std::optional<WebQueryParser::Time> WebQueryParser::ParseTime(std::string_view text, bool asEnd)
{
    const std::optional<DateArgument> date = DateArgument::Parse(text);
    // The ISO forms and epoch seconds: the log's own form is the chart's.
    if (!date || date->form == DateArgument::Form::Log || date->localSeconds < FirstSecond
        || date->localSeconds > LastSecond) {
        return std::nullopt;
    }
    const int64_t local = asEnd ? date->LastSecond() : date->localSeconds;
    if (date->offset) {
        // Local time is ahead of UTC by the offset: 12:30:05+03:00 less 10800 s is 09:30:05 UTC.
        return Time{local - *date->offset, true};
    }
    return Time{local, false};
}

std::variant<WebQuery, std::string> WebQueryParser::Parse(std::span<const Parameter> parameters,
                                                          const LocalToInstant& localToInstant)
{
    if (parameters.size() > MostParameters) {
        return std::string("too many parameters");
    }
    WebQuery query;
    std::array<bool, 5> seen{};
    const std::array<std::string_view, 5> names = {From, To, Points, Format, Log};
    for (const auto& [name, value] : parameters) {
        // One past the last index stands for a name not found; a found index also serves seen, so
        // both arrays must keep the same length.
        size_t which = names.size();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                which = i;
            }
        }
        if (which == names.size()) {
            return "unknown parameter '" + Shown(name) + "'";
        }
        if (seen[which]) {
            return "parameter '" + Shown(name) + "' given twice";
        }
        seen[which] = true;
        if (value.size() > LongestValue) {
            return "parameter '" + Shown(name) + "' is too long";
        }
        if (name == From || name == To) {
            const std::optional<Time> time = ParseTime(value, name == To);
            if (!time) {
                return "parameter '" + Shown(name)
                       + "' is no time (2005-03-14T12:30:05, with or without an offset, or epoch seconds)";
            }
            const int64_t instant = time->hasOffset ? time->seconds : localToInstant(time->seconds);
            (name == From ? query.from : query.to) = instant;
        } else if (name == Points) {
            const std::optional<int64_t> points = WholeNumber(value);
            if (!points || *points < 1 || *points > MostPoints) {
                return "parameter 'points' must be a whole number from 1 to " + std::to_string(MostPoints);
            }
            query.points = static_cast<int>(*points);
        } else if (name == Format) {
            if (value == Json) {
                query.format = WebQuery::Format::Json;
            } else if (value == Csv) {
                query.format = WebQuery::Format::Csv;
            } else {
                return std::string("parameter 'format' must be json or csv");
            }
        } else {
            const std::optional<int64_t> log = WholeNumber(value);
            // Only the bound is checked here, 0 to 63; whether a log has that number is left to
            // the user of the query.
            if (!log || *log >= static_cast<int64_t>(MostLogs)) {
                return std::string("parameter 'log' must be a log's number (0, 1, ...)");
            }
            query.log = static_cast<size_t>(*log);
        }
    }
    // A given count is at least 1, so 0 can only mean that none was given.
    if (query.points == 0) {
        query.points = DefaultPoints;
    }
    // Equal ends pass, as a span of a single second; a missing end stays unset and is not
    // compared.
    if (query.from && query.to && *query.from > *query.to) {
        return std::string("'from' is after 'to'");
    }
    return query;
}
