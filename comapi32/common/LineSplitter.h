#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace comapi32 {

// Cuts text that arrives in pieces into lines ending at '\n' (the '\n' is
// not handed on; the last line may lack it). A line longer than the limit is
// skipped whole, and only the limit's worth of it is ever kept, so a file
// that is one endless line costs no more memory than a short one.
class LineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    LineSplitter(std::size_t lineLimit, LineHandler onLine);

    void Feed(std::string_view text);
    // Hands on a last line that had no '\n'.
    void Finish();

    // Every line of a text in memory.
    static void Split(std::string_view text, std::size_t lineLimit, const LineHandler& onLine);

private:
    void Append(std::string_view piece);
    void EndLine();

    std::size_t limit_;
    LineHandler onLine_;
    std::string line_;       // the unfinished line so far
    bool overlong_ = false;  // the unfinished line is past the limit
};

}  // namespace comapi32
