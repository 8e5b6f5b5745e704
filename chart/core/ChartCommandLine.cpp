#include "ChartCommandLine.h"

#include <array>

namespace {

constexpr std::string_view ExportOption = "export";
constexpr std::string_view From = "from";
constexpr std::string_view To = "to";
constexpr std::string_view LogOption = "log";
constexpr std::string_view Size = "size";

constexpr std::array Options = {
    OptionTable::Option{ExportOption, true}, OptionTable::Option{From, true}, OptionTable::Option{To, true},
    OptionTable::Option{LogOption, true},    OptionTable::Option{Size, true},
};

}  // namespace

std::string ChartCommandLine::Synopsis()
{
    return "[OPTION]... [FILE]";
}

OptionTable::Syntax ChartCommandLine::Syntax()
{
    // The log for the window; Qt's options are the window's too.
    return {Options, 1, OptionTable::QtOptions()};
}

QString ChartCommandLine::Usage()
{
    return QStringLiteral(
        "Usage: tervalo-chart [FILE]\n"
        "       tervalo-chart --export FILE.png|FILE.svg [--from DATE] [--to DATE] [--log FILE] [--size WxH]\n"
        "\n"
        "Shows the temperature log and its ten-minute averages as a chart, and follows\n"
        "the log as it grows. The log is FILE, or \"История.txt\" in the working directory.\n"
        "\n"
        "  --export FILE   write the chart to FILE, PNG or SVG by its suffix, with no\n"
        "                  display, and exit\n"
        "  --from DATE     start the chart at DATE (default: the log's first reading)\n"
        "  --to DATE       end the chart at DATE (default: the log's last reading);\n"
        "                  a date alone means the end of that day\n"
        "  --log FILE      the log to read\n"
        "  --size WxH      the picture's size in pixels (default: 1200x600)\n"
        "  -h, --help      show this help and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "DATE is local time: 14.03.2005, 14.03.2005 12:30 or 14.03.2005 12:30:05, or\n"
        "2005-03-14, 2005-03-14 12:30 or 2005-03-14T12:30:05.\n"
        "\n"
        "Exit status: 0 done; 1 the log could not be read or had a bad line (the lines\n"
        "before it are drawn and the picture is written), or the picture could not be\n"
        "written; 2 wrong usage.\n");
}

std::optional<QSize> ChartCommandLine::ParseSize(QStringView text)
{
    const qsizetype cross = text.indexOf(u'x');
    if (cross <= 0) {
        return std::nullopt;
    }
    const QStringView width = text.left(cross);
    const QStringView height = text.mid(cross + 1);
    const auto plainNumber = [](QStringView digits) {
        if (digits.isEmpty() || digits.size() > 5) {
            return -1;
        }
        int value = 0;
        for (const QChar c : digits) {
            if (!c.isDigit() || c.unicode() > u'9') {
                return -1;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int w = plainNumber(width);
    const int h = plainNumber(height);
    if (w < SmallestSide || w > LargestSide || h < SmallestSide || h > LargestSide) {
        return std::nullopt;
    }
    return QSize(w, h);
}

std::variant<ChartRequest, QString> ChartCommandLine::Parse(const OptionTable::Words& words)
{
    ChartRequest request;
    // UTF-8 on every system, as ProgramArguments gives them.
    const auto valueOf = [&words](std::string_view name) -> std::optional<QString> {
        if (const auto value = words.Value(name)) {
            return QString::fromUtf8(*value);
        }
        return std::nullopt;
    };
    const std::optional<QString> exportFile = valueOf(ExportOption);
    const std::optional<QString> from = valueOf(From);
    const std::optional<QString> to = valueOf(To);
    const std::optional<QString> log = valueOf(LogOption);
    const std::optional<QString> size = valueOf(Size);
    const std::optional<QString> positional =
        words.operands.empty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(words.operands.front()));

    if (log && positional) {
        return QStringLiteral("the log given both with --log and as a file name");
    }
    request.logFile = log ? *log : positional.value_or(QString());
    if (log && log->isEmpty()) {
        return QStringLiteral("--log needs a file name");
    }
    if (from) {
        request.from = DateArgument::Parse(*from);
        // The local clock's dates and times, as the log has them.
        if (!request.from || request.from->offset) {
            return QStringLiteral("--from: \"%1\" is no date").arg(*from);
        }
    }
    if (to) {
        request.to = DateArgument::Parse(*to);
        if (!request.to || request.to->offset) {
            return QStringLiteral("--to: \"%1\" is no date").arg(*to);
        }
    }
    if (request.from && request.to && request.from->localSeconds >= request.to->EndSeconds()) {
        return QStringLiteral("--from is not before --to");
    }
    if (exportFile) {
        request.mode = ChartRequest::Mode::Export;
        request.exportFile = *exportFile;
        const bool png = exportFile->endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
        const bool svg = exportFile->endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
        if (!png && !svg) {
            return QStringLiteral("--export: \"%1\" ends in neither .png nor .svg").arg(*exportFile);
        }
        if (positional) {
            return QStringLiteral("with --export, the log is given with --log");
        }
    }
    if (size) {
        if (!exportFile) {
            return QStringLiteral("--size is for --export");
        }
        const std::optional<QSize> parsed = ParseSize(*size);
        if (!parsed) {
            return QStringLiteral("--size: \"%1\" is not WxH with sides from %2 to %3")
                .arg(*size)
                .arg(SmallestSide)
                .arg(LargestSide);
        }
        request.size = *parsed;
    } else {
        request.size = QSize(DefaultWidth, DefaultHeight);
    }
    return request;
}
