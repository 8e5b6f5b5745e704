#include "UserDecimalSeparator.h"

#include "AverageText.h"

#include <langinfo.h>
#include <clocale>
#include <string>

char UserDecimalSeparator()
{
    // Only the numeric category: a missing locale for messages, say, does not
    // matter here, and texts such as the system's error messages stay as they
    // were.
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "") == nullptr) {
        return ReportDecimalSeparator(".");
    }
    const std::string radix = ::nl_langinfo(RADIXCHAR);
    std::setlocale(LC_NUMERIC, restore.c_str());
    return ReportDecimalSeparator(radix);
}
