#include "UserDecimalSeparator.h"

#include "AverageText.h"

#include <windows.h>

#include <string>

char UserDecimalSeparator()
{
    // The user's own choice in the regional settings, whatever the C
    // library's locale says.
    wchar_t separator[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) {
        return ReportDecimalSeparator(".");
    }
    char utf8[4 * LOCALE_NAME_MAX_LENGTH] = {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, separator, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    return ReportDecimalSeparator(std::string(utf8, bytes > 0 ? static_cast<size_t>(bytes) : 0));
}
