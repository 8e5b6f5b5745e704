#include "LineEndFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Where lines end by a plain reading of the piece: at every CR, and at every
// LF that does not follow a CR (the one before the piece counts).
std::vector<size_t> PlainLineEnds(const std::string& piece, bool afterCr)
{
    std::vector<size_t> ends;
    for (size_t i = 0; i < piece.size(); ++i) {
        const bool lfAfterCr = piece[i] == '\n' && (i == 0 ? afterCr : piece[i - 1] == '\r');
        if (piece[i] == '\r' || (piece[i] == '\n' && !lfAfterCr)) {
            ends.push_back(i);
        }
    }
    return ends;
}

std::vector<size_t> FoundLineEnds(LineEndFinder& finder, const std::string& piece, bool afterCr)
{
    std::vector<size_t> ends;
    finder.StartPiece(afterCr);
    for (size_t offset = 0; offset < piece.size(); offset += LineEndFinder::BatchSize) {
        const size_t size = std::min(LineEndFinder::BatchSize, piece.size() - offset);
        for (const uint32_t end : finder.Find(piece.data() + offset, size)) {
            ends.push_back(offset + end);
        }
    }
    return ends;
}

// Line breaks dense and sparse, CR LF pairs across blocks and batches, and
// bytes that share the low bits of CR and LF or have the high bit set.
std::string RandomPiece(std::mt19937& random)
{
    static const std::string Bytes = "\r\n\r\n0123456789 .:-\x8D\x8A\xFF\t";
    const size_t size = random() % (3 * LineEndFinder::BatchSize);
    const size_t breakOneIn = 1 + random() % 30;
    std::string piece;
    for (size_t i = 0; i < size; ++i) {
        piece += random() % breakOneIn == 0 ? Bytes[random() % 4] : Bytes[4 + random() % (Bytes.size() - 4)];
    }
    return piece;
}

class LineEndFinderTest : public testing::TestWithParam<LineEndFinder::Vectors> {};

TEST_P(LineEndFinderTest, FindsTheEndsOfAPlainReading)
{
    if (!LineEndFinder::Supports(GetParam())) {
        GTEST_SKIP() << "not on this processor";
    }
    LineEndFinder finder(GetParam());
    ASSERT_EQ(finder.UsedVectors(), GetParam());
    std::mt19937 random(20050314);
    for (int run = 0; run < 2000; ++run) {
        const std::string piece = RandomPiece(random);
        const bool afterCr = random() % 2 == 0;
        ASSERT_EQ(FoundLineEnds(finder, piece, afterCr), PlainLineEnds(piece, afterCr)) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, LineEndFinderTest,
                         testing::Values(LineEndFinder::Vectors::Baseline, LineEndFinder::Vectors::Avx2,
                                         LineEndFinder::Vectors::Avx512),
                         [](const testing::TestParamInfo<LineEndFinder::Vectors>& info) {
                             switch (info.param) {
                             case LineEndFinder::Vectors::Avx2:
                                 return std::string("Avx2");
                             case LineEndFinder::Vectors::Avx512:
                                 return std::string("Avx512");
                             case LineEndFinder::Vectors::Baseline:
                                 break;
                             }
                             return std::string("Baseline");
                         });

}  // namespace
