#include "RandomLog.h"
#include "ReferenceSummary.h"
#include "Summarizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using logtext::Describe;
using logtext::RandomLog;

// Every third log runs to kilobytes and every other one comes in pieces of up
// to kilobytes, so that a piece holds several batches of lines and a line may
// straddle both pieces and batches.
TEST(LogParserTest, AgreesWithThePlainReadingOnRandomLogsInRandomPieces)
{
    std::mt19937 random(20050314);
    Summarizer summarizer;
    int lastAccepted = 0;
    for (int run = 0; run < 3000; ++run) {
        const std::string log = RandomLog(random, run % 3 == 0 ? 400 : 40);
        const size_t largestPiece = run % 2 == 0 ? 40 : 3000;
        std::vector<std::string_view> pieces;
        for (size_t at = 0; at < log.size();) {
            const size_t size = 1 + random() % largestPiece;
            pieces.push_back(std::string_view(log).substr(at, size));
            at += size;
        }
        const std::string expected = Describe(reference::Summarize(log, lastAccepted));
        ASSERT_EQ(Describe(summarizer.Summarize(pieces)), expected) << "run " << run << ", log:\n" << log;
        ASSERT_EQ(summarizer.LastAccepted(), lastAccepted) << "run " << run;
    }
}

}  // namespace
