#pragma once

#include <string>
#include <string_view>

// The page's own files, built into the program, and the chart library's
// script and style, read once from where Debian installs them.
struct PageResources {
    // Where libjs-dygraphs puts the chart library.
    static constexpr std::string_view ChartLibraryFolder = "/usr/share/javascript/dygraphs/";

    std::string page;
    std::string script;
    std::string style;
    std::string chartScript;  // empty when the library is not installed
    std::string chartStyle;

    static PageResources Load();
};
