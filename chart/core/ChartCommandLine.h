#pragma once

#include "DateArgument.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What tervalo-chart was asked to do.
struct ChartRequest {
    enum class Mode { Window, Export, Help, Version };

    Mode mode = Mode::Window;
    QString logFile;  // empty: "История.txt" in the working directory
    QString exportFile;
    std::optional<DateArgument> from;
    std::optional<DateArgument> to;
    QSize size;
};

// Reads tervalo-chart's arguments: options as "--name value" or
// "--name=value", at most one file name (the log, for the window).
class ChartCommandLine {
public:
    static constexpr int DefaultWidth = 1200;
    static constexpr int DefaultHeight = 600;
    // Room for the axes and a plot; no larger than an image may be.
    static constexpr int SmallestSide = 160;
    static constexpr int LargestSide = 16384;

    // The request, or what is wrong with the arguments (program name excluded).
    static std::variant<ChartRequest, QString> Parse(const QStringList& arguments);
    static QString Usage();
    // "1200x600"; nothing when malformed or outside the sides allowed.
    static std::optional<QSize> ParseSize(QStringView text);
};
