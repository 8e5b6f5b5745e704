#include "LineSplitter.h"

#include <utility>

namespace comapi32 {

namespace {
constexpr char LineEnd = '\n';
}

LineSplitter::LineSplitter(std::size_t lineLimit, LineHandler onLine) : limit_(lineLimit), onLine_(std::move(onLine)) {}

void LineSplitter::Append(std::string_view piece)
{
    if (overlong_)
        return;
    if (line_.size() + piece.size() > limit_) {
        overlong_ = true;
        line_.clear();
        return;
    }
    line_.append(piece);
}

void LineSplitter::EndLine()
{
    if (!overlong_)
        onLine_(line_);
    line_.clear();
    overlong_ = false;
}

void LineSplitter::Feed(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find(LineEnd);
        if (end == std::string_view::npos) {
            Append(text);
            return;
        }
        const std::string_view piece = text.substr(0, end);
        text.remove_prefix(end + 1);
        // A whole line inside one piece goes on without a copy.
        if (line_.empty() && !overlong_) {
            if (piece.size() <= limit_)
                onLine_(piece);
            continue;
        }
        Append(piece);
        EndLine();
    }
}

void LineSplitter::Finish()
{
    if (!line_.empty() || overlong_)
        EndLine();
}

void LineSplitter::Split(std::string_view text, std::size_t lineLimit, const LineHandler& onLine)
{
    LineSplitter splitter(lineLimit, onLine);
    splitter.Feed(text);
    splitter.Finish();
}

}  // namespace comapi32
