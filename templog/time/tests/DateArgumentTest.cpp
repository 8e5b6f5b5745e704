/*
 * Checks which texts DateArgument::Parse takes and what it makes of them. One table goes through
 * the QString side, with its trimming and character check, and compares local time and day end;
 * the other goes straight to the string_view overload and compares offset and form. In both, a row
 * without localSeconds is a text that must be refused, and its remaining values are not compared.
 * A last test covers the two ways to end a stretch.
 */
#include "CivilCalendar.h"
#include "DateArgument.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// 35 years of 365 days, 9 leap days from 1972 to 2004, and 31 + 28 + 13 days of 2005: 12775 + 9 +
// 72 = 12856.
constexpr int64_t k14March2005 = 12856 * civil::SecondsPerDay;

struct DateCase {
    const char* name;
    const char* text;
    std::optional<int64_t> localSeconds;
    bool hasTime;
};

// 12:30 is 12 * 3600 + 30 * 60 = 45000 seconds into the day. "TrailingText" gets as far as the
// offset, where "x" is neither "Z" nor a sign.
const DateCase DateCases[] = {
    {"LogDate", "14.03.2005", k14March2005, false},
    {"LogDateAndMinutes", "14.03.2005 12:30", k14March2005 + 45000, true},
    {"LogDateAndSeconds", "14.03.2005 12:30:05", k14March2005 + 45005, true},
    {"IsoDate", "2005-03-14", k14March2005, false},
    {"IsoWithT", "2005-03-14T12:30:05", k14March2005 + 45005, true},
    {"IsoWithSpace", "2005-03-14 12:30", k14March2005 + 45000, true},
    {"SpacesAround", "  14.03.2005 ", k14March2005, false},
    {"NoLeapDay", "29.02.2005", std::nullopt, false},
    {"OneDigitDay", "4.03.2005", std::nullopt, false},
    {"TwoDigitYear", "14.03.05", std::nullopt, false},
    {"Hour24", "14.03.2005 24:00", std::nullopt, false},
    {"HourAlone", "14.03.2005 12", std::nullopt, false},
    {"TrailingColon", "14.03.2005 12:30:", std::nullopt, false},
    {"TrailingText", "2005-03-14x", std::nullopt, false},
    {"Empty", "", std::nullopt, false},
    {"Words", "yesterday", std::nullopt, false},
    {"ArabicDigits", "١٤.٠٣.٢٠٠٥", std::nullopt, false},
};

class DateArgumentTest : public testing::TestWithParam<DateCase> {};

TEST_P(DateArgumentTest, ReadsLocalTime)
{
    // Decoded as UTF-8, so the Arabic digits arrive as characters above 0x7F and meet the check
    // for them.
    const std::optional<DateArgument> parsed = DateArgument::Parse(QString::fromUtf8(GetParam().text));
    // Stops the test on a mismatch, so that a text wrongly taken does not lead to reading an empty
    // localSeconds below.
    ASSERT_EQ(parsed.has_value(), GetParam().localSeconds.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->localSeconds, *GetParam().localSeconds);
        EXPECT_EQ(parsed->hasTime, GetParam().hasTime);
        EXPECT_EQ(parsed->EndSeconds(), *GetParam().localSeconds + (GetParam().hasTime ? 0 : civil::SecondsPerDay));
    }
}

// The row's name becomes part of the test's name, so names must be unique in a table and hold no
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Dates, DateArgumentTest, testing::ValuesIn(DateCases),
                         [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// The forms only a query gives (an offset, epoch seconds), read as written:
// the local time the text shows, and the offset it names.
struct OffsetCase {
    const char* name;
    const char* text;
    std::optional<int64_t> localSeconds;  // nothing: refused
    std::optional<int64_t> offset;
    DateArgument::Form form;
};

// "Zulu", "East", "West" and "Epoch" name one instant, 1110803405. For the first three
// localSeconds is still what the text shows: 55805 - 10800 and 37805 + 7200 both give 45005.
// "EpochPastYear9999" is one second more than the most taken, and "Negative" is not digits alone,
// so it is tried as a date and fails at its day.
const OffsetCase OffsetCases[] = {
    {"Zulu", "2005-03-14T12:30:05Z", k14March2005 + 45005, 0, DateArgument::Form::Iso},
    {"East", "2005-03-14T15:30:05+03:00", k14March2005 + 55805, 3 * 3600, DateArgument::Form::Iso},
    {"West", "2005-03-14T10:30:05-02:00", k14March2005 + 37805, -2 * 3600, DateArgument::Form::Iso},
    {"DateWithZulu", "2005-03-14Z", k14March2005, 0, DateArgument::Form::Iso},
    {"NoOffset", "2005-03-14T15:30", k14March2005 + 55800, std::nullopt, DateArgument::Form::Iso},
    {"LogForm", "14.03.2005 12:30", k14March2005 + 45000, std::nullopt, DateArgument::Form::Log},
    {"Epoch", "1110803405", 1110803405, 0, DateArgument::Form::EpochSeconds},
    {"EpochZero", "0", 0, 0, DateArgument::Form::EpochSeconds},
    {"EpochPastYear9999", "253402300800", std::nullopt, std::nullopt, DateArgument::Form::EpochSeconds},
    {"OffsetTooLarge", "2005-03-14T12:30+15:00", std::nullopt, std::nullopt, DateArgument::Form::Iso},
    {"OffsetWithoutMinutes", "2005-03-14T12:30+03", std::nullopt, std::nullopt, DateArgument::Form::Iso},
    {"TextAfterZulu", "2005-03-14T12:30Zx", std::nullopt, std::nullopt, DateArgument::Form::Iso},
    {"OffsetAfterLogForm", "14.03.2005 12:30+03:00", std::nullopt, std::nullopt, DateArgument::Form::Log},
    {"Negative", "-5", std::nullopt, std::nullopt, DateArgument::Form::EpochSeconds},
};

class DateArgumentOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(DateArgumentOffsetTest, ReadsTheOffsetGiven)
{
    const OffsetCase& c = GetParam();
    const std::optional<DateArgument> parsed = DateArgument::Parse(std::string_view(c.text));
    ASSERT_EQ(parsed.has_value(), c.localSeconds.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->localSeconds, *c.localSeconds);
        // Compares the optionals themselves, so no offset ("NoOffset") is told from an offset of 0
        // ("Zulu").
        EXPECT_EQ(parsed->offset, c.offset);
        EXPECT_EQ(parsed->form, c.form);
    }
}

INSTANTIATE_TEST_SUITE_P(Dates, DateArgumentOffsetTest, testing::ValuesIn(OffsetCases),
                         [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// A date alone as the end of a stretch takes in its whole day, as an open end
// (the chart's view) and as a last second (a query's bound) alike.
TEST(DateArgumentEnd, DateAloneTakesInItsDay)
{
    const std::optional<DateArgument> day = DateArgument::Parse(std::string_view("2005-03-14"));
    ASSERT_TRUE(day);
    // The midnight that begins 15 March, 1110844800, and the second before it.
    EXPECT_EQ(day->EndSeconds(), k14March2005 + civil::SecondsPerDay);
    EXPECT_EQ(day->LastSecond(), k14March2005 + civil::SecondsPerDay - 1);
    const std::optional<DateArgument> time = DateArgument::Parse(std::string_view("14.03.2005 12:30"));
    ASSERT_TRUE(time);
    // With a time given no day is added, so both ends are that same second.
    EXPECT_EQ(time->EndSeconds(), k14March2005 + 45000);
    EXPECT_EQ(time->LastSecond(), k14March2005 + 45000);
}

}  // namespace
