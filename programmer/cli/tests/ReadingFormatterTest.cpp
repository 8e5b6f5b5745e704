#include "ReadingFormatter.h"

#include "TemperatureDisplay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct FormatterCase {
    const char* name;
    const char* zone;
    // Log lines printed in this order, and the time each one's JSON gives.
    std::vector<std::pair<const char*, const char*>> lines;
};

const FormatterCase FormatterCases[] = {
    {"MoscowWinter", "Europe/Moscow", {{"14.03.2005 12:30:05 23\r\n", "2005-03-14T12:30:05+03:00"}}},
    // The hour that comes twice: its second pass follows the first, as the
    // chart, the web page and the broker read it.
    {"BerlinAutumn",
     "Europe/Berlin",
     {{"30.10.2005 02:50:00 21\r\n", "2005-10-30T02:50:00+02:00"},
      {"30.10.2005 02:10:00 21\r\n", "2005-10-30T02:10:00+01:00"},
      {"30.10.2005 02:50:00 21\r\n", "2005-10-30T02:50:00+01:00"}}},
    // The hour skipped in spring, as a clock not yet moved shows it.
    {"BerlinSpring", "Europe/Berlin", {{"27.03.2005 02:30:00 05\r\n", "2005-03-27T02:30:00+01:00"}}},
    {"NoStamp", "UTC", {{"32.13.2005 99:00:00 05\r\n", ""}, {"short\r\n", ""}}},
};

class ReadingFormatterTest : public testing::TestWithParam<FormatterCase> {};

TEST_P(ReadingFormatterTest, JsonTimeFollowsTheReadingsBefore)
{
    ReadingFormatter formatter{LocalClock(QTimeZone(GetParam().zone))};
    for (const auto& [line, time] : GetParam().lines) {
        const std::string json = formatter.Json(QStringLiteral("COM1"), QByteArray(line),
                                                TemperatureDisplay::FromReading(21), "written", QString());
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        EXPECT_EQ(object[QStringLiteral("time")].toString().toStdString(), time) << line;
        EXPECT_EQ(json.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadingFormatterTest, testing::ValuesIn(FormatterCases),
                         [](const testing::TestParamInfo<FormatterCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
