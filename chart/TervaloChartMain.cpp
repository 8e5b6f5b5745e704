// tervalo-chart: the temperature log as a chart, in a window, or written to a
// PNG or SVG file with no display at all (--export).

#include "ChartCommandLine.h"
#include "ChartExporter.h"
#include "ChartPainter.h"
#include "ChartWindow.h"
#include "ExitStatus.h"
#include "ExportPlatform.h"
#include "LogLayout.h"
#include "ParentConsole.h"
#include "ProgramArguments.h"
#include "ProgramCommandLine.h"
#include "ProgramVersion.h"
#include "SummaryLogFollower.h"
#include "TimelineFill.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

namespace {

constexpr int FontPixels = 13;

const QString DefaultLog = QString::fromUtf8(LogLayout::FileName.data(), LogLayout::FileName.size());

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void PrintError(const QString& text)
{
    Print(stderr, QStringLiteral("tervalo-chart: %1\n").arg(text));
}

// Qt's own warnings (about the runtime folder of a user without a session,
// say) are no concern of a picture written from cron: the command's errors
// are its own. Critical messages still go through.
void KeepQuietButCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        PrintError(message);
    }
}

int Export(const ChartRequest& request, const char* program)
{
    qInstallMessageHandler(KeepQuietButCritical);
    // Drawn off screen: no display is needed, or asked for.
    std::vector<char*> arguments = {const_cast<char*>(program), const_cast<char*>("-platform"),
                                    const_cast<char*>(ExportPlatform::Name())};
    int count = static_cast<int>(arguments.size());
    QGuiApplication application(count, arguments.data());

    const QString fileName = request.logFile.isEmpty() ? DefaultLog : request.logFile;
    const LocalClock clock;
    LoadedSummary loaded = SummaryLogFollower::Load(fileName, clock, BlockSummaryCache::DefaultFolder());
    if (loaded.opened.error) {
        PrintError(*loaded.opened.error);
        return ExitStatus::Failed;
    }
    LogTimeline& log = *loaded.log;
    Viewport view;
    view.SetData(log.Extent());
    if ((request.from || request.to) && log.Extent()) {
        const int64_t least = std::numeric_limits<int64_t>::min();
        LocalClock convert = clock;
        const double begin = request.from
                                 ? static_cast<double>(convert.Instant(request.from->localSeconds, least) - log.Base())
                                 : log.Extent()->begin;
        const double end = request.to
                               ? static_cast<double>(convert.Instant(request.to->EndSeconds(), least) - log.Base())
                               : log.Extent()->end;
        view.ZoomTo({begin, end}, std::nullopt);
        // Only what the picture shows is read.
        const BlockSummaryCache cache(fileName, BlockSummaryCache::DefaultFolder(), clock);
        const BlockSummary& summary = *loaded.opened.summary;
        TimelineFill::Fill(log, summary, loaded.ending, view.Time(),
                           [&](size_t first, size_t end) { return cache.ReadingsOf(summary, first, end); });
    }
    // The picture is drawn from the chart's log alone, which keeps the
    // averages it shares with the summary: the summary's blocks (8 MB for
    // ten years of log) are let go before the picture takes its room.
    loaded.opened.summary.reset();
    QFont font = QGuiApplication::font();
    font.setPixelSize(FontPixels);
    ChartPainter painter(log, clock, QLocale(), font);
    ChartOptions options;
    options.title = QFileInfo(fileName).fileName();
    if (const auto error = ChartExporter::Export(request.exportFile, request.size, painter, view, options)) {
        PrintError(*error);
        return ExitStatus::Failed;
    }
    if (log.StoppedAt()) {
        PrintError(QStringLiteral("%1: line %2: %3")
                       .arg(fileName)
                       .arg(log.StoppedAt()->line)
                       .arg(QString::fromStdString(ShownErrorText(log.StoppedAt()->reason))));
        return ExitStatus::Failed;
    }
    return ExitStatus::Done;
}

int ShowWindow(const ChartRequest& request, int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tervalo-chart"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    QApplication::setDesktopFileName(QStringLiteral("tervalo-chart"));
    ChartWindow window;
    window.OpenLog(request.logFile.isEmpty() ? DefaultLog : request.logFile, request.from, request.to);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    AttachParentConsole();
    // Answered before the application object exists: no display is needed.
    std::string help = ChartCommandLine::Usage().toStdString();
    if (ChartExporter::Unavailable(ChartExporter::Format::Svg)) {
        help += "\nThis build writes PNG only: it was built without Qt SVG.\n";
    }
    const ProgramCommandLine commandLine("tervalo-chart", ChartCommandLine::Synopsis(), help,
                                         ChartCommandLine::Syntax());
    const auto read = commandLine.Read(ProgramArguments(argc, argv), stdout, stderr);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto parsed = ChartCommandLine::Parse(std::get<OptionTable::Words>(read));
    if (const auto* problem = std::get_if<QString>(&parsed)) {
        return commandLine.Refuse(problem->toStdString(), stderr);
    }
    const ChartRequest& request = std::get<ChartRequest>(parsed);
    // A picture this build cannot draw is a command line to change, as a
    // name with another suffix is: refused before the log is read.
    if (request.mode == ChartRequest::Mode::Export) {
        const auto format = ChartExporter::FormatOf(request.exportFile);
        if (const auto unavailable = format ? ChartExporter::Unavailable(*format) : std::nullopt) {
            return commandLine.Refuse("--export: " + unavailable->toStdString(), stderr);
        }
    }
    try {
        switch (request.mode) {
        case ChartRequest::Mode::Export:
            return Export(request, argv[0]);
        case ChartRequest::Mode::Window:
            break;
        }
        // Options the window does not take, such as -platform, go to Qt.
        return ShowWindow(request, argc, argv);
    } catch (const std::exception& exception) {
        PrintError(QString::fromLocal8Bit(exception.what()));
        return ExitStatus::Failed;
    }
}
