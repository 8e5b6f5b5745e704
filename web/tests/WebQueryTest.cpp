/*
 * Checks WebQueryParser::Parse, which turns name/value pairs into either a WebQuery or a refusal
 * text, held in one variant. Two table-driven suites feed it: one sends a single "from" value and
 * compares the resulting instant, the other sends whole parameter lists and compares points,
 * format and log. Both pass FromLocal as the local-time converter, so results don't depend on the
 * time zone of the machine running the tests.
 */
#include "WebQuery.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Local time is UTC+3 in these tests.
constexpr int64_t LocalOffset = 3 * 3600;
// Takes local wall-clock seconds counted as if they were UTC and returns the real instant. For
// 2005-03-14T15:30:05 that is 1110814205 - 10800 = 1110803405, the same instant as 12:30:05Z.
// Texts with Z or an explicit offset, and plain epoch seconds, must come out without this shift.
int64_t FromLocal(int64_t local)
{
    return local - LocalOffset;
}

struct TimeCase {
    const char* text;
    std::optional<int64_t> instant;  // nothing: refused
};

class WebQueryTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(WebQueryTimeTest, ReadsIsoTimesAndEpochSeconds)
{
    const TimeCase& c = GetParam();
    const std::vector<WebQueryParser::Parameter> parameters = {{"from", c.text}};
    const auto parsed = WebQueryParser::Parse(parameters, FromLocal);
    if (!c.instant) {
        // Has to be an ASSERT: going on with the other alternative would make std::get throw.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed).find('\n'), std::string::npos);
        return;
    }
    // The streamed refusal text is evaluated only when the assertion fails, so
    // std::get<std::string> doesn't throw on a successful parse.
    ASSERT_TRUE(std::holds_alternative<WebQuery>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<WebQuery>(parsed).from, c.instant);
}

// 2005-03-14T12:30:05Z is 1110803405.
INSTANTIATE_TEST_SUITE_P(
    Times, WebQueryTimeTest,
    testing::Values(TimeCase{"2005-03-14T12:30:05Z", 1110803405}, TimeCase{"2005-03-14T15:30:05+03:00", 1110803405},
                    TimeCase{"2005-03-14T10:30:05-02:00", 1110803405}, TimeCase{"2005-03-14T15:30:05", 1110803405},
                    TimeCase{"2005-03-14 15:30:05", 1110803405}, TimeCase{"2005-03-14T15:30", 1110803400},
                    TimeCase{"2005-03-14", 1110747600}, TimeCase{"1110803405", 1110803405}, TimeCase{"0", 0},
                    TimeCase{"2005-02-29", std::nullopt}, TimeCase{"2005-03-14T24:00", std::nullopt},
                    TimeCase{"2005-03-14T12:60", std::nullopt}, TimeCase{"2005-03-14T12:30:60", std::nullopt},
                    TimeCase{"2005-03-14T12:30+15:00", std::nullopt}, TimeCase{"2005-03-14T12:30+03", std::nullopt},
                    TimeCase{"2005-03-14T12:30Zx", std::nullopt}, TimeCase{"2005-3-14", std::nullopt},
                    TimeCase{"14.03.2005", std::nullopt}, TimeCase{"-5", std::nullopt}, TimeCase{"", std::nullopt},
                    TimeCase{"999999999999999999", std::nullopt}, TimeCase{"0999-01-01", std::nullopt}));

// When accepted is false, the test returns before reading points, format and log, so those are
// mere fillers in refused rows.
struct QueryCase {
    std::vector<WebQueryParser::Parameter> parameters;
    bool accepted;
    int points;
    WebQuery::Format format;
    size_t log;
};

class WebQueryParametersTest : public testing::TestWithParam<QueryCase> {};

TEST_P(WebQueryParametersTest, TakesEachKnownNameOnce)
{
    const QueryCase& c = GetParam();
    const auto parsed = WebQueryParser::Parse(c.parameters, FromLocal);
    // Stops on a mismatch, so each std::get below matches the alternative actually held.
    ASSERT_EQ(std::holds_alternative<WebQuery>(parsed), c.accepted);
    if (!c.accepted) {
        // One line, whatever the request held.
        const std::string& reason = std::get<std::string>(parsed);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        return;
    }
    const auto& query = std::get<WebQuery>(parsed);
    EXPECT_EQ(query.points, c.points);
    EXPECT_EQ(query.format, c.format);
    EXPECT_EQ(query.log, c.log);
}

using J = WebQuery::Format;
// The rows pin the edges: points passes at 1 and 10000 but not at 0 or 10001, and a repeated name
// is refused even with equal values. A range may start and end at the same instant, but not run
// backwards.
INSTANTIATE_TEST_SUITE_P(
    Parameters, WebQueryParametersTest,
    testing::Values(
        QueryCase{{}, true, WebQueryParser::DefaultPoints, J::Json, 0},
        QueryCase{{{"points", "1"}, {"format", "csv"}, {"log", "2"}}, true, 1, J::Csv, 2},
        QueryCase{{{"points", "10000"}}, true, 10000, J::Json, 0},
        QueryCase{{{"points", "10001"}}, false, 0, J::Json, 0}, QueryCase{{{"points", "0"}}, false, 0, J::Json, 0},
        QueryCase{{{"points", "1e3"}}, false, 0, J::Json, 0},
        QueryCase{{{"points", "5"}, {"points", "5"}}, false, 0, J::Json, 0},
        QueryCase{{{"format", "CSV"}}, false, 0, J::Json, 0}, QueryCase{{{"log", "64"}}, false, 0, J::Json, 0},
        QueryCase{{{"log", ""}}, false, 0, J::Json, 0}, QueryCase{{{"page", "1"}}, false, 0, J::Json, 0},
        QueryCase{{{"a\nb", "1"}}, false, 0, J::Json, 0}, QueryCase{{{"from", "x\ny"}}, false, 0, J::Json, 0},
        QueryCase{{{"from", "2005-03-15"}, {"to", "2005-03-14"}}, false, 0, J::Json, 0},
        QueryCase{{{"from", "2005-03-14"}, {"to", "2005-03-14"}}, true, WebQueryParser::DefaultPoints, J::Json, 0}));

}  // namespace
