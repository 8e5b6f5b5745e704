/*
 * Holds the kept state format to one exact spelling, using a sample state with fields of several
 * kinds. The sample lists its fields once, and both writing and reading go through that list, so
 * names and order agree. Parsing accepts a text only if the reader does and the sample read writes
 * the very same bytes again. The tests start from one known good text, then cut it, change its
 * bytes or replace a field, making the check line again where the fault should get past it.
 */
#include "KeptStateText.h"

#include "StampReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The first line of the text; the writer and the reader must be given the same one.
constexpr std::string_view Heading = "kept state test 1";

// A field of every kind a kept state holds.
struct Sample {
    // The é takes two bytes above 127 in UTF-8, and they are written as they are.
    std::string name = "café";
    // Written as the number of its byte, 44 for the comma, not as the character.
    char separator = ',';
    bool open = true;
    int last = -5;
    // This and sum sit at the limits of their types, so a conversion through a narrower or
    // differently signed type would show.
    uint64_t length = UINT64_MAX;
    int64_t sum = INT64_MIN;
    double average = 0.1;
    // A NUL, a high byte and a line feed: in hexadecimal, 00ff0a, none of them can break the line
    // or end the text early.
    std::array<char, 3> key = {'\0', '\xff', '\n'};
    LogStamp start;

    // State is const Sample when writing and Sample when reading, which is why this is a static
    // template and not a method. The order of the visits is the order of the lines; a new field
    // needs a visit here and a line in Written.
    template <typename State, typename Visit>
    static void VisitFields(State& state, Visit&& visit)
    {
        visit("name", state.name);
        visit("separator", state.separator);
        visit("open", state.open);
        visit("last", state.last);
        visit("length", state.length);
        visit("sum", state.sum);
        visit("average", state.average);
        visit("key", state.key);
        visit("start", state.start);
    }

    std::string Text() const
    {
        KeptStateText text(Heading);
        VisitFields(*this, [&text](std::string_view name, const auto& value) { text.Write(name, value); });
        return text.Sealed();
    }

    // As the programs' states read theirs: the reader, then the bytes compared.
    static std::optional<Sample> Parse(std::string_view text)
    {
        KeptStateText::Reader reader(text, Heading);
        Sample sample;
        VisitFields(sample, [&reader](std::string_view name, auto& value) { reader.Read(name, value); });
        // The comparison refuses what a reader might let pass: a last of -05, if read as -5, is
        // written again as -5 and no longer matches.
        if (!reader.Good() || sample.Text() != text) {
            return std::nullopt;
        }
        return sample;
    }
};

// The text must have the log's layout, with the date at 0 and the time at 11, since the characters
// are copied without a length check.
LogStamp Stamp(const char* text)
{
    LogStamp stamp;
    std::memcpy(stamp.date.data(), text, stamp.date.size());
    std::memcpy(stamp.time.data(), text + 11, stamp.time.size());
    // The instant is not written to the text, only the date and time characters are.
    stamp.local = StampReader().Read(text);
    return stamp;
}

Sample Filled()
{
    Sample sample;
    sample.start = Stamp("19.03.2005 12:30:05");
    return sample;
}

// The check is 64-bit FNV-1a of the lines above it, as computed by Python.
const std::string Written =
    "kept state test 1\n"
    "name café\n"
    "separator 44\n"
    "open 1\n"
    "last -5\n"
    "length 18446744073709551615\n"
    "sum -9223372036854775808\n"
    "average 0.1\n"
    "key 00ff0a\n"
    "start-date 31392e30332e32303035\n"
    "start-time 31323a33303a3035\n"
    "check 701131802713887258\n";

// The lines of text with its check line made again: a fault the check does
// not catch, left to the reader and the comparison.
std::string Resealed(std::string text)
{
    // The last check line is cut off first, so the new hash covers just the lines above it. A text
    // without one makes erase throw.
    text.erase(text.rfind("check "));
    return text + "check " + std::to_string(ContentHash(text)) + "\n";
}

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    // Only the first match is replaced. If from is not found, replace throws, so a row that no
    // longer fits Written cannot pass by testing an unchanged text.
    return text.replace(text.find(from), from.size(), to);
}

TEST(KeptStateTextTest, WritesEachFieldAndTheCheck)
{
    const Sample sample = Filled();
    EXPECT_EQ(sample.Text(), Written);
    const std::optional<Sample> read = Sample::Parse(Written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text(), Written);
    EXPECT_EQ(read->name, sample.name);
    EXPECT_EQ(read->key, sample.key);
    EXPECT_EQ(read->average, 0.1);
    // A stamp's instant is read again from its characters.
    ASSERT_TRUE(sample.start.local);
    EXPECT_EQ(read->start.local, sample.start.local);
}

// The reader alone refuses a text cut anywhere or with any one byte changed:
// its check no longer matches.
TEST(KeptStateTextTest, TheCheckCatchesACutOrAChangedByte)
{
    // Asks the reader alone, without the comparison Parse adds, so a refusal here is the reader's
    // own.
    const auto good = [](std::string_view text) {
        KeptStateText::Reader reader(text, Heading);
        Sample sample;
        Sample::VisitFields(sample, [&reader](std::string_view name, auto& value) { reader.Read(name, value); });
        return reader.Good();
    };
    ASSERT_TRUE(good(Written));
    for (size_t at = 0; at < Written.size(); ++at) {
        EXPECT_FALSE(good(std::string_view(Written).substr(0, at))) << "cut at " << at;
        std::string changed = Written;
        // Flipping the lowest bit is sure to give another byte; in the check line it turns an 8
        // into a 9.
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_FALSE(good(changed)) << "byte " << at << " changed";
    }
}

TEST(KeptStateTextTest, RefusesAnyOtherBytes)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Rows that change a field are resealed, or the stale check would refuse them before the fault
    // itself was tried. The length row is UINT64_MAX plus one, and 300 does not fit the
    // separator's byte.
    const Case cases[] = {
        {"empty", ""},
        {"the heading alone", std::string(Heading) + "\n"},
        {"another heading", Resealed(Replaced(Written, "test 1", "test 2"))},
        {"something after it", Written + "x"},
        {"a line after it", Written + "check 0\n"},
        {"garbage", std::string(300, '\xff')},
        {"CR LF line ends", Resealed(Replaced(Written, "open 1\n", "open 1\r\n"))},
        {"a field renamed", Resealed(Replaced(Written, "open 1", "opened 1"))},
        {"a field missing", Resealed(Replaced(Written, "open 1\n", ""))},
        {"two fields swapped", Resealed(Replaced(Written, "open 1\nlast -5", "last -5\nopen 1"))},
        {"no space after a name", Resealed(Replaced(Written, "open 1", "open1"))},
        {"a truth neither 0 nor 1", Resealed(Replaced(Written, "open 1", "open 2"))},
        {"a byte past 255", Resealed(Replaced(Written, "separator 44", "separator 300"))},
        {"a number too large",
         Resealed(Replaced(Written, "length 18446744073709551615", "length 18446744073709551616"))},
        {"a negative count", Resealed(Replaced(Written, "length 18446744073709551615", "length -1"))},
        {"no number", Resealed(Replaced(Written, "last -5", "last five"))},
        {"a number spelled otherwise", Resealed(Replaced(Written, "last -5", "last -05"))},
        {"a plus sign", Resealed(Replaced(Written, "sum -9223372036854775808", "sum +1"))},
        {"a fraction spelled otherwise", Resealed(Replaced(Written, "average 0.1", "average 0.10"))},
        {"capital hexadecimal", Resealed(Replaced(Written, "key 00ff0a", "key 00FF0a"))},
        {"hexadecimal cut short", Resealed(Replaced(Written, "key 00ff0a", "key 00ff0"))},
        {"no hexadecimal", Resealed(Replaced(Written, "key 00ff0a", "key 00fg0a"))},
        {"a date a byte short",
         Resealed(Replaced(Written, "start-date 31392e30332e32303035", "start-date 31392e30332e323030"))},
    };
    for (const Case& testCase : cases) {
        EXPECT_FALSE(Sample::Parse(testCase.text)) << testCase.name;
    }
}

}  // namespace
