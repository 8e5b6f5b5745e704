#include "ChartCommandLine.h"

#include <QCommandLineParser>

#include <array>

namespace {

const QString HelpOption = QStringLiteral("--help");
const QString ShortHelp = QStringLiteral("-h");
const QString VersionOption = QStringLiteral("--version");
const QString ExportOption = QStringLiteral("--export");
const QString From = QStringLiteral("--from");
const QString To = QStringLiteral("--to");
const QString LogOption = QStringLiteral("--log");
const QString Size = QStringLiteral("--size");
const QString EndOfOptions = QStringLiteral("--");

// What the parser refused, in this program's words: an option it does not
// know, one without its value (only the last argument can be), or a value
// given to --help or --version.
QString ParseProblem(const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        // Named as given: "-platform" rather than its first letter.
        const QString name = parser.unknownOptionNames().front();
        for (const QString& argument : arguments) {
            if (argument == EndOfOptions) {
                break;
            }
            const bool longForm = argument == EndOfOptions + name || argument.startsWith(EndOfOptions + name + u'=');
            const bool letters = !argument.startsWith(EndOfOptions) && argument.startsWith(u'-') && name.size() == 1
                                 && argument.indexOf(name) > 0;
            if (longForm || letters) {
                return QStringLiteral("unknown option %1").arg(argument);
            }
        }
        return QStringLiteral("unknown option %1").arg(name);
    }
    const QString& last = arguments.back();
    for (const QString* valued : {&ExportOption, &From, &To, &LogOption, &Size}) {
        if (last == *valued) {
            return QStringLiteral("%1 needs a value").arg(last);
        }
    }
    for (const QString& argument : arguments) {
        if (argument == EndOfOptions) {
            break;
        }
        if (argument.contains(u'=') && argument.startsWith(u'-')) {
            const QString name = argument.section(u'=', 0, 0);
            if (name == HelpOption || name == ShortHelp || name == VersionOption) {
                return QStringLiteral("unknown option %1").arg(argument);
            }
        }
    }
    return parser.errorText();
}

}  // namespace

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

std::variant<ChartRequest, QString> ChartCommandLine::Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringList{ShortHelp.mid(1), HelpOption.mid(2)});
    const QCommandLineOption versionOption(VersionOption.mid(2));
    const QCommandLineOption exportOption(ExportOption.mid(2), {}, QStringLiteral("FILE"));
    const QCommandLineOption fromOption(From.mid(2), {}, QStringLiteral("DATE"));
    const QCommandLineOption toOption(To.mid(2), {}, QStringLiteral("DATE"));
    const QCommandLineOption logOption(LogOption.mid(2), {}, QStringLiteral("FILE"));
    const QCommandLineOption sizeOption(Size.mid(2), {}, QStringLiteral("WxH"));
    parser.addOptions({helpOption, versionOption, exportOption, fromOption, toOption, logOption, sizeOption});
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QString()} + arguments)) {
        return ParseProblem(parser, arguments);
    }

    ChartRequest request;
    const std::array<std::pair<const QString*, const QCommandLineOption*>, 5> valued = {{
        {&ExportOption, &exportOption},
        {&From, &fromOption},
        {&To, &toOption},
        {&LogOption, &logOption},
        {&Size, &sizeOption},
    }};
    for (const auto& [name, option] : valued) {
        if (parser.values(*option).size() > 1) {
            return QStringLiteral("%1 given twice").arg(*name);
        }
    }
    const QStringList positionals = parser.positionalArguments();
    if (positionals.size() > 1) {
        return QStringLiteral("more than one log file given");
    }
    if (parser.isSet(helpOption)) {
        request.mode = ChartRequest::Mode::Help;
        return request;
    }
    if (parser.isSet(versionOption)) {
        request.mode = ChartRequest::Mode::Version;
        return request;
    }
    const auto valueOf = [&](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    const std::optional<QString> exportFile = valueOf(exportOption);
    const std::optional<QString> from = valueOf(fromOption);
    const std::optional<QString> to = valueOf(toOption);
    const std::optional<QString> log = valueOf(logOption);
    const std::optional<QString> size = valueOf(sizeOption);
    const std::optional<QString> positional =
        positionals.isEmpty() ? std::nullopt : std::optional<QString>(positionals.front());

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
