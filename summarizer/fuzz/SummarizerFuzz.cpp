// Any bytes as a log: no crash, no read past the end of a piece, and the same
// outcome as the plain reading of the routine; the report's text of it. The
// parser's other ways of reading are fuzzed with the log library.

#include "ReferenceSummary.h"
#include "ReportText.h"
#include "Summarizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr size_t LargestPiece = 64;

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

    Summarizer summarizer;
    const Summarizer::Outcome outcome = summarizer.Summarize(pieces);
    int lastAccepted = 0;
    if (!reference::Same(outcome, reference::Summarize(log, lastAccepted))
        || summarizer.LastAccepted() != lastAccepted) {
        std::abort();
    }
    if (const auto* windows = std::get_if<std::vector<WindowAverage>>(&outcome)) {
        ReportText(*windows, ',');
    }
    return 0;
}
