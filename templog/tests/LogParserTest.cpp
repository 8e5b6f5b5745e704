#include "LineEndFinder.h"
#include "LogParser.h"
#include "RandomLog.h"
#include "RecordSink.h"
#include "ReferenceSummary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using logtext::Describe;
using logtext::RandomLog;

// The same with the line ends found beforehand, as the reading thread finds
// them: carried from piece to piece, or started afresh (as each read of a
// growing log starts) where the piece before ended in a CR; and for some
// pieces not found beforehand, as when the reading thread falls behind.
TEST(LogParserTest, LineEndsFoundBeforehandGiveTheSame)
{
    std::mt19937 random(20050316);
    LineEndFinder finder;
    std::vector<uint16_t> ends;
    for (int run = 0; run < 3000; ++run) {
        const std::string log = RandomLog(random, run % 3 == 0 ? 400 : 40);
        int lastAccepted = 0;
        const std::string expected = Describe(reference::Summarize(log, lastAccepted));
        TenMinuteAverager averager(0);
        LogParser parser(averager);
        bool afterCr = false;
        for (size_t at = 0; at < log.size();) {
            const std::string_view piece = std::string_view(log).substr(at, 1 + random() % 3000);
            ends.resize(piece.size());
            const bool afresh = random() % 4 == 0;
            if (random() % 3 == 0) {
                parser.Feed(piece);
            } else {
                const size_t count = finder.FindAll(piece, afterCr && !afresh, ends.data());
                parser.Feed(piece, std::span<const uint16_t>(ends.data(), count));
            }
            afterCr = piece.back() == '\r';
            at += piece.size();
        }
        std::variant<std::vector<WindowAverage>, LogError> outcome;
        if (parser.Finish()) {
            outcome = averager.TakeWindows();
        } else {
            outcome = *parser.Error();
        }
        ASSERT_EQ(Describe(outcome), expected) << "run " << run << ", log:\n" << log;
    }
}

class SeenRecords : public RecordSink {
public:
    void Records(std::span<const LogRecord> records) override
    {
        for (const LogRecord& record : records) {
            char text[64];
            std::snprintf(text, sizeof text, " %d %d\n", record.temperature, record.tenMinuteMark ? 1 : 0);
            seen += std::string(record.line, 19) + text;
        }
    }
    std::string seen;
};

// The sink sees each line's stamp, temperature and mark, in log order; up to a
// bad line, which stops the log, it sees a prefix of the good lines before it.
TEST(LogParserTest, TheRecordSinkSeesEveryRecordInOrder)
{
    std::mt19937 random(20050315);
    for (int run = 0; run < 2000; ++run) {
        const std::string log = RandomLog(random, run % 3 == 0 ? 400 : 40);
        std::string expected;
        bool bad = false;
        for (const std::string& line : reference::SplitLines(log)) {
            const auto temperature = ParseInteger(line.size() > 20 ? line.substr(20, 3) : std::string());
            if (!temperature) {
                bad = true;
                break;
            }
            char text[64];
            std::snprintf(text, sizeof text, " %d %d\n", *temperature, line[15] == '0' ? 1 : 0);
            expected += line.substr(0, 19) + text;
        }
        TenMinuteAverager averager(0);
        SeenRecords sink;
        LogParser parser(averager, &sink);
        for (size_t at = 0; at < log.size();) {
            const size_t size = 1 + random() % 3000;
            parser.Feed(std::string_view(log).substr(at, size));
            at += size;
        }
        EXPECT_EQ(parser.Finish(), !bad) << "run " << run;
        if (bad) {
            ASSERT_EQ(expected.substr(0, sink.seen.size()), sink.seen) << "run " << run << ", log:\n" << log;
        } else {
            ASSERT_EQ(sink.seen, expected) << "run " << run << ", log:\n" << log;
        }
    }
}

}  // namespace
