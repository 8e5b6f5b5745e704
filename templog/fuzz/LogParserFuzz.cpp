// Any bytes as a log, in pieces: no crash, no read past the end of a piece,
// and the same outcome as the plain reading, with the line ends found
// beforehand or not.

#include "LineEndFinder.h"
#include "LogParser.h"
#include "ReferenceSummary.h"
#include "TenMinuteAverager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr size_t LargestPiece = 64;

using Outcome = std::variant<std::vector<WindowAverage>, LogError>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte sets the piece size, so that lines and CR LF pairs
    // straddle pieces; each piece gets its own allocation, so that reading past
    // one is caught.
    const size_t pieceSize = 1 + data[0] % LargestPiece;
    const std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at < log.size(); at += pieceSize) {
        const std::string_view piece = log.substr(at, pieceSize);
        storage.push_back(std::make_unique<char[]>(piece.size()));
        std::memcpy(storage.back().get(), piece.data(), piece.size());
        pieces.emplace_back(storage.back().get(), piece.size());
    }

    // The line ends found beforehand, carried from piece to piece or, as the
    // high bit of the first byte asks, started afresh; the next bit has every
    // other piece read without them.
    const bool afresh = (data[0] & 0x80) != 0;
    const bool mixed = (data[0] & 0x40) != 0;
    TenMinuteAverager averager(0);
    LogParser parser(averager);
    LineEndFinder finder;
    std::vector<uint16_t> ends(LargestPiece);  // room for every byte of a piece
    bool afterCr = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (mixed && i % 2 == 1) {
            parser.Feed(piece);
        } else {
            const size_t count = finder.FindAll(piece, afterCr && !afresh, ends.data());
            parser.Feed(piece, std::span<const uint16_t>(ends.data(), count));
        }
        afterCr = piece.back() == '\r';
    }
    Outcome foundBeforehand;
    if (parser.Finish()) {
        foundBeforehand = averager.TakeWindows();
    } else {
        foundBeforehand = *parser.Error();
    }
    int carried = 0;
    if (!reference::Same(foundBeforehand, reference::Summarize(log, carried))) {
        std::abort();
    }
    return 0;
}
