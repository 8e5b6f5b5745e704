#include "ContentHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// 64-bit FNV-1a: the values a separate implementation (Python, over the
// same bytes) gives; a hash that changed would make every kept file unreadable.
TEST(ContentHashTest, HashesAsFnv1a)
{
    struct Case {
        std::string_view bytes;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 14695981039346656037ULL},
        {"a", 12638187200555641996ULL},
        {"foobar", 9625390261332436968ULL},
        // A byte above 127 is taken as unsigned, whatever char is.
        {"\xff", 12638352127299873646ULL},
        {"История.txt", 9906928049261080957ULL},
        {"14.03.2005 12:30:05 23\r\n", 9405434567533474009ULL},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(ContentHash(testCase.bytes), testCase.hash) << testCase.bytes;
    }
    static_assert(ContentHash("") == ContentHashStart);
}

// Piece by piece, as kept files are hashed while written and read, gives the
// hash of the whole at any cut; any one byte changed, or the bytes cut short,
// changes it.
TEST(ContentHashTest, PiecesAddUpAndEveryByteCounts)
{
    using namespace std::string_literals;
    const std::string bytes = "tervalo-mqtt follow state 1\nlog-offset 72000\n\r\n\0\xfe"s;
    const uint64_t whole = ContentHash(bytes);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        EXPECT_EQ(ContentHash(std::string_view(bytes).substr(cut), ContentHash(std::string_view(bytes).substr(0, cut))),
                  whole)
            << cut;
        if (cut < bytes.size()) {
            EXPECT_NE(ContentHash(std::string_view(bytes).substr(0, cut)), whole) << cut;
            for (const char change : {'\x01', '\x80'}) {
                std::string changed = bytes;
                changed[cut] = static_cast<char>(changed[cut] ^ change);
                EXPECT_NE(ContentHash(changed), whole) << cut;
            }
        }
    }
}

}  // namespace
