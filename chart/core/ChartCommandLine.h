#pragma once

#include "DateArgument.h"
#include "OptionTable.h"

#include <QSize>
#include <QString>

#include <optional>
#include <variant>

// What tervalo-chart was asked to do.
struct ChartRequest {
    enum class Mode { Window, Export };

    Mode mode = Mode::Window;
    QString logFile;  // empty: "История.txt" in the working directory
    QString exportFile;
    std::optional<DateArgument> from;
    std::optional<DateArgument> to;
    QSize size;
};

// tervalo-chart's options, "--name value" or "--name=value", and at most one
// file name (the log, for the window), read through the option table every
// program reads its own with. Qt's own options pass to the window.
class ChartCommandLine {
public:
    static constexpr int DefaultWidth = 1200;
    static constexpr int DefaultHeight = 600;
    // Room for the axes and a plot; no larger than an image may be.
    static constexpr int SmallestSide = 160;
    static constexpr int LargestSide = 16384;

    static std::string Synopsis();
    static OptionTable::Syntax Syntax();
    // The request, or what is wrong with the options the table let through.
    static std::variant<ChartRequest, QString> Parse(const OptionTable::Words& words);
    static QString Usage();
    // "1200x600"; nothing when malformed or outside the sides allowed.
    static std::optional<QSize> ParseSize(QStringView text);
};
