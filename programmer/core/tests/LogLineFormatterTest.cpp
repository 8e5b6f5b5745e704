#include "LogLineFormatter.h"

#include "TemperatureDisplay.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct LineCase {
    const char* name;
    uint8_t raw;
    QDateTime when;
    QByteArray line;
};

// Restores the default locale a test has changed.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_ = QLocale();
};

const QDateTime March14 = QDateTime(QDate(2005, 3, 14), QTime(12, 30, 5));
const QDateTime NewYear = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0));
const QDateTime Evening = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));

class LogLineFormatterTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineFormatterTest, WritesDateTimeAndReadingBytes)
{
    EXPECT_EQ(LogLineFormatter::Format(GetParam().when, TemperatureDisplay::FromReading(GetParam().raw)),
              GetParam().line);
}

TEST_P(LogLineFormatterTest, KeepsTheSummarizersPositions)
{
    const QByteArray line = LogLineFormatter::Format(GetParam().when, TemperatureDisplay::FromReading(GetParam().raw));
    const QDateTime& when = GetParam().when;
    // 1-based positions: date 1-10, time 12-19, last minute digit 16,
    // temperature 21-23.
    EXPECT_EQ(line.mid(0, 10), when.date().toString("dd.MM.yyyy").toLatin1());
    EXPECT_EQ(line.at(10), ' ');
    EXPECT_EQ(line.mid(11, 8), when.time().toString("HH:mm:ss").toLatin1());
    EXPECT_EQ(line.at(15) - '0', when.time().minute() % 10);
    EXPECT_EQ(line.at(19), ' ');
    EXPECT_EQ(line.mid(20, 3).trimmed().toInt(), std::min<int>(static_cast<int8_t>(GetParam().raw), 99));
    EXPECT_TRUE(line.endsWith("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Readings, LogLineFormatterTest,
                         ::testing::Values(LineCase{"TwentyFive", 0x19, March14, "14.03.2005 12:30:05 25\r\n"},
                                           LineCase{"MinusTen", 0xF6, March14, "14.03.2005 12:30:05 -10\r\n"},
                                           LineCase{"Clamped", 0x7D, NewYear, "01.01.2024 00:00:00 99\r\n"},
                                           LineCase{"Five", 0x05, Evening, "31.12.1999 23:59:59 05\r\n"},
                                           LineCase{"MinusFive", 0xFB, Evening, "31.12.1999 23:59:59 -05\r\n"},
                                           LineCase{"MinusNinetyNine", 0x9D, NewYear, "01.01.2024 00:00:00 -99\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

class LogLineLocaleTest : public ::testing::TestWithParam<QLocale::Language> {};

TEST_P(LogLineLocaleTest, IgnoresTheUsersLocale)
{
    LocaleGuard guard{QLocale(GetParam())};
    EXPECT_EQ(LogLineFormatter::Format(March14, TemperatureDisplay::FromReading(0xF6)), "14.03.2005 12:30:05 -10\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, LogLineLocaleTest,
                         ::testing::Values(QLocale::English, QLocale::Russian, QLocale::Arabic, QLocale::Persian,
                                           QLocale::Japanese));

}  // namespace
