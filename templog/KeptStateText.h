#pragma once

#include "ContentHash.h"
#include "LogStamp.h"
#include "StampReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The text of a state a program keeps between runs to go on where it stopped
// in a log: a heading line, one "name value" line a field, and a last
// "check HASH" line over all before it. A reader takes only the fields in
// the order written and the check that matches; Parse functions then compare
// the bytes with what they would write, so no second spelling of a value is
// taken. Numbers are decimal; a byte (char, uint8_t) is its unsigned number;
// a fixed array of chars is hexadecimal, so any bytes stay on one line; a
// log's stamp is two of those, "NAME-date" and "NAME-time", and its instant
// is read from them again.
class KeptStateText {
public:
    explicit KeptStateText(std::string_view heading) : text_(heading) { text_ += '\n'; }

    template <typename Value>
    void Write(std::string_view name, const Value& value)
    {
        text_ += name;
        text_ += ' ';
        text_ += ValueText(value);
        text_ += '\n';
    }
    void Write(std::string_view name, const LogStamp& stamp)
    {
        Write(std::string(name).append(DateSuffix), stamp.date);
        Write(std::string(name).append(TimeSuffix), stamp.time);
    }

    // The text with its check line.
    std::string Sealed() const
    {
        return text_ + std::string(CheckName) + ' ' + std::to_string(ContentHash(text_)) + '\n';
    }

    // Reads the fields of a text in turn; Good() once every field and the
    // check were read and matched, with nothing after them.
    class Reader {
    public:
        Reader(std::string_view text, std::string_view heading) : text_(text), rest_(text)
        {
            good_ = rest_.size() > heading.size() && rest_.starts_with(heading) && rest_[heading.size()] == '\n';
            if (good_) {
                rest_.remove_prefix(heading.size() + 1);
            }
        }

        template <typename Value>
        void Read(std::string_view name, Value& value)
        {
            std::string_view field;
            good_ = good_ && ReadLine(name, field) && ReadValue(field, value);
        }
        void Read(std::string_view name, LogStamp& stamp)
        {
            Read(std::string(name).append(DateSuffix), stamp.date);
            Read(std::string(name).append(TimeSuffix), stamp.time);
            std::array<char, StampReader::StampLength> chars{};
            std::copy(stamp.date.begin(), stamp.date.end(), chars.begin());
            chars[stamp.date.size()] = ' ';
            std::copy(stamp.time.begin(), stamp.time.end(), chars.begin() + stamp.date.size() + 1);
            stamp.local = StampReader().Read(chars.data());
        }

        bool Good()
        {
            const size_t checked = text_.size() - rest_.size();
            std::string_view check;
            uint64_t hash = 0;
            return good_ && ReadLine(CheckName, check) && ReadValue(check, hash) && rest_.empty()
                   && hash == ContentHash(text_.substr(0, checked));
        }

    private:
        // The next "name value" line, taken off the rest.
        bool ReadLine(std::string_view name, std::string_view& value)
        {
            const size_t end = rest_.find('\n');
            if (end == std::string_view::npos) {
                return false;
            }
            const std::string_view line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
            if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ' ') {
                return false;
            }
            value = line.substr(name.size() + 1);
            return true;
        }

        std::string_view text_;
        std::string_view rest_;
        bool good_ = false;
    };

private:
    static constexpr std::string_view CheckName = "check";
    static constexpr std::string_view DateSuffix = "-date";
    static constexpr std::string_view TimeSuffix = "-time";

    std::string text_;

    template <typename Value>
    static constexpr bool IsByte = std::is_same_v<Value, char> || std::is_same_v<Value, uint8_t>;

    template <typename Value>
    static std::string ValueText(const Value& value)
    {
        if constexpr (std::is_same_v<Value, std::string>) {
            return value;
        } else if constexpr (std::is_same_v<Value, bool>) {
            return value ? "1" : "0";
        } else if constexpr (IsByte<Value>) {
            return std::to_string(unsigned{static_cast<unsigned char>(value)});
        } else if constexpr (std::is_floating_point_v<Value>) {
            // The shortest text that reads back as the same number.
            std::array<char, 64> text{};
            const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
            return std::string(text.data(), result.ptr);
        } else if constexpr (std::is_integral_v<Value>) {
            return std::to_string(value);
        } else {
            static constexpr char Digits[] = "0123456789abcdef";
            std::string text;
            for (const char byte : value) {
                text += Digits[static_cast<unsigned char>(byte) >> 4];
                text += Digits[static_cast<unsigned char>(byte) & 15];
            }
            return text;
        }
    }

    static int HexDigit(char digit)
    {
        if (digit >= '0' && digit <= '9') {
            return digit - '0';
        }
        if (digit >= 'a' && digit <= 'f') {
            return digit - 'a' + 10;
        }
        return -1;
    }

    template <typename Value>
    static bool ReadValue(std::string_view text, Value& value)
    {
        if constexpr (std::is_same_v<Value, std::string>) {
            value = std::string(text);
            return true;
        } else if constexpr (std::is_same_v<Value, bool> || IsByte<Value>) {
            unsigned number = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc() || end != text.data() + text.size()
                || number > (std::is_same_v<Value, bool> ? 1U : 255U)) {
                return false;
            }
            value = static_cast<Value>(static_cast<unsigned char>(number));
            return true;
        } else if constexpr (std::is_arithmetic_v<Value>) {
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            return error == std::errc() && end == text.data() + text.size();
        } else {
            if (text.size() != 2 * value.size()) {
                return false;
            }
            for (size_t i = 0; i < value.size(); ++i) {
                const int high = HexDigit(text[2 * i]);
                const int low = HexDigit(text[2 * i + 1]);
                if (high < 0 || low < 0) {
                    return false;
                }
                value[i] = static_cast<char>(high << 4 | low);
            }
            return true;
        }
    }
};
