#pragma once

#include <clocale>
#include <set>
#include <string>

// The locales with a decimal comma that the report's tests use. A test that
// needs one this system lacks checks what it can without it, then skips,
// naming it; scripts/test.sh enables them in /etc/locale.gen and fails when
// one is missing, so its run never passes over them unseen.
namespace installedlocales {

inline bool Installed(const char* locale)
{
    const locale_t found = ::newlocale(LC_ALL_MASK, locale, nullptr);
    if (found == nullptr) {
        return false;
    }
    ::freelocale(found);
    return true;
}

// The skip's reason for the locales found missing.
inline std::string NotInstalled(const std::set<std::string>& missing)
{
    std::string names;
    for (const std::string& name : missing) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return "locale not installed: " + names
           + " (scripts/test.sh enables those it needs in /etc/locale.gen and runs locale-gen)";
}

}  // namespace installedlocales
