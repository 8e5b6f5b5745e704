// tervalo-chart on a year of log (3,000,000 lines from the report benchmark's
// generator), read from the page cache:
// - the first full picture: the log read through the report routine into the
//   chart's series and summaries, then drawn at 1280x720; beside it
//   averlin-report on the same log, run as the command it is, measured in the
//   same run (ratio = first picture / report, best runs);
// - the first picture in the window: the window built, the log read beside it,
//   the first paint done;
// - the command: tervalo-chart --export of a PNG, process and all;
// - a redraw at 1920x1080 while panning or zooming, at every scale from the
//   whole year to ten minutes;
// - memory: the chart's own accounting per reading, and the growth of the
//   resident set per reading.
//
// Measured on the 2-core VM ("AMD EPYC", as /proc/cpuinfo names it, 2.1 GHz),
// RelWithDebInfo build, log in the page cache, while other builds kept the
// load average near 5 (wall times then run 1.5-2 times the processor time):
//   first picture (1280x720)   best 126-179 ms; averlin-report best 58-84 ms in
//                              the same runs: ratio 1.5-2.2
//   first picture in a window  124-150 ms before the summary (window built,
//                              log read whole beside it); see below
//   tervalo-chart --export     270-460 ms, process start and PNG included
//   redraw at 1920x1080        processor time per frame at most 11 ms at any
//                              scale (whole year 7-8 ms typical, a day 7.5,
//                              an hour 4.7, ten minutes 4.2); wall median
//                              4-14 ms under that load
//   memory                     12.5 bytes a reading by the chart's accounting
//                              (10 of readings, the reserve's slack, the
//                              summary), 15.2 bytes a reading of resident
//                              set growth (the 1280x720 picture included);
//                              8.0 and 11.0 while a reading's time took 4
//                              bytes instead of 8 (it could not reach the
//                              year 9999)
//
// The window through the log's summary (BM_WindowFirstPicture, offscreen,
// load average 5-12 from other builds), medians of five, wall time:
//   a year       shown in 5-10 ms; first full picture 160 ms with no
//                summary kept (the log summed up), 17 ms with it kept
//   ten years    shown in 8-11 ms; 1.78 s and 53 ms
// With the averages held once (load average 1-4): ten years' second open
// 140-160 ms, and 131-153 ms for the build before, measured in the same
// minutes: the same within the noise.
// (TERVALO_CHART_BENCH_LINES=30000000). peak_rss_mb is the bench process's
// whole peak, the log's generation and earlier runs included: the peak of
// one open is what chart/bench/run_summary_bench.sh measures.

#include "BlockSummaryCache.h"
#include "ChartPainter.h"
#include "ChartWidget.h"
#include "ChartWindow.h"
#include "LogFile.h"
#include "LogGenerator.h"
#include "LogTimeline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t LinesInAYear = 3'000'000;

// A year, or as many lines as TERVALO_CHART_BENCH_LINES says (30000000 for
// ten years).
size_t LogLines()
{
    const QByteArray lines = qgetenv("TERVALO_CHART_BENCH_LINES");
    return lines.isEmpty() ? LinesInAYear : static_cast<size_t>(lines.toULongLong());
}
constexpr QSize FirstPictureSize(1280, 720);
constexpr QSize RedrawSize(1920, 1080);
constexpr int FontPixels = 13;
constexpr int ReportRuns = 9;
// A pan moves the view by this share of its span per frame; a zoom step
// scales it by ZoomStep in and out again.
constexpr double PanStep = 0.02;
constexpr double ZoomStep = 0.9;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The processor time of this thread: on a machine others share, a frame's
// wall time also holds the moments it was not running.
double ThreadMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Per-frame figures: the median, 99th percentile and worst of the wall
// times, and the worst processor time.
struct FrameTimes {
    std::vector<double> wall;
    double worstProcessor = 0;

    void Add(double wallMs, double processorMs)
    {
        wall.push_back(wallMs);
        worstProcessor = std::max(worstProcessor, processorMs);
    }
    void Report(benchmark::State& state)
    {
        std::sort(wall.begin(), wall.end());
        if (wall.empty()) {
            return;
        }
        state.counters["median_ms"] = wall[wall.size() / 2];
        state.counters["worst_ms"] = wall.back();
        state.counters["p99_ms"] = wall[wall.size() * 99 / 100];
        state.counters["worst_cpu_ms"] = worstProcessor;
    }
};

// The year of log, written once into a folder of its own.
const QString& LogFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        std::ofstream file(QDir(folder.path()).filePath(QStringLiteral("История.txt")).toStdString(), std::ios::binary);
        LogGenerator generator;
        std::string text;
        for (size_t i = 0, lines = LogLines(); i < lines; ++i) {
            generator.AppendLine(text);
            if (text.size() > (1 << 20)) {
                file << text;
                text.clear();
            }
        }
        file << text;
        return true;
    }();
    (void)written;
    static const QString path = folder.path();
    return path;
}

QString LogPath()
{
    return QDir(LogFolder()).filePath(QStringLiteral("История.txt"));
}

// Wall time of one run of a program in the log's folder, its output dropped.
double RunMilliseconds(const std::vector<std::string>& command)
{
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, LogFolder().toLocal8Bit().constData());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double elapsed = Milliseconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// averlin-report on the same log: the best of several runs.
double ReportMilliseconds()
{
    static const double best = [] {
        std::vector<double> runs;
        for (int i = 0; i < ReportRuns; ++i) {
            runs.push_back(RunMilliseconds({AVERLIN_REPORT_PATH}));
        }
        return *std::min_element(runs.begin(), runs.end());
    }();
    return best;
}

QFont ChartFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(FontPixels);
    return font;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/statm");
    long size = 0;
    long resident = 0;
    status >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The whole log read into a timeline, as a window that holds every reading
// would read it.
std::unique_ptr<LogTimeline> ReadWhole(const QString& path)
{
    auto log = std::make_unique<LogTimeline>(LocalClock());
    log->ReserveForBytes(static_cast<uint64_t>(QFileInfo(path).size()));
    ReadLogFile(QFile::encodeName(path).toStdString(), [&log](std::string_view piece) {
        log->Append(piece);
        return true;
    });
    log->Commit();
    return log;
}

void BM_FirstPicture(benchmark::State& state)
{
    const QString path = LogPath();
    const double report = ReportMilliseconds();
    double best = 1e9;
    size_t readings = 0;
    size_t bytes = 0;
    double residentPerReading = 0;
    for (auto _ : state) {
        const long residentBefore = ResidentKilobytes();
        const auto start = Clock::now();
        const std::unique_ptr<LogTimeline> log = ReadWhole(path);
        Viewport view;
        view.SetData(log->Extent());
        QImage image(FirstPictureSize, QImage::Format_RGB32);
        QPainter device(&image);
        ChartPainter painter(*log, LocalClock(), QLocale(), ChartFont());
        painter.Paint(device, QRectF(QPointF(0, 0), QSizeF(FirstPictureSize)), view, ChartOptions());
        device.end();
        const double elapsed = Milliseconds(Clock::now() - start);
        best = std::min(best, elapsed);
        readings = log->ReadingSeries().Size();
        bytes = log->MemoryBytes();
        residentPerReading =
            static_cast<double>(ResidentKilobytes() - residentBefore) * 1024 / static_cast<double>(readings);
        state.SetIterationTime(elapsed / 1000);
    }
    state.counters["best_ms"] = best;
    state.counters["report_best_ms"] = report;
    state.counters["ratio_to_report"] = best / report;
    state.counters["readings"] = static_cast<double>(readings);
    state.counters["bytes_per_reading"] = static_cast<double>(bytes) / static_cast<double>(readings);
    state.counters["resident_bytes_per_reading"] = residentPerReading;
}
BENCHMARK(BM_FirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_AverlinReport(benchmark::State& state)
{
    LogPath();
    for (auto _ : state) {
        const double elapsed = RunMilliseconds({AVERLIN_REPORT_PATH});
        if (elapsed < 0) {
            state.SkipWithError("averlin-report failed");
            break;
        }
        state.SetIterationTime(elapsed / 1000);
    }
}
BENCHMARK(BM_AverlinReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ExportCommand(benchmark::State& state)
{
    LogPath();
    const std::string picture = QDir(LogFolder()).filePath(QStringLiteral("chart.png")).toStdString();
    for (auto _ : state) {
        const double elapsed = RunMilliseconds({TERVALO_CHART_PATH, "--export", picture});
        if (elapsed < 0) {
            state.SkipWithError("tervalo-chart --export failed");
            break;
        }
        state.SetIterationTime(elapsed / 1000);
    }
}
BENCHMARK(BM_ExportCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The window built and shown, the log read beside it through its summary,
// the first full picture painted: with no summary kept (arg 0, the first
// open: the whole log is read and summed up), and with the summary kept
// (arg 1, the second open). shown_ms: until the window was shown.
void BM_WindowFirstPicture(benchmark::State& state)
{
    const QString path = LogPath();
    QTemporaryDir cache;
    const bool kept = state.range(0) == 1;
    if (kept) {
        BlockSummaryCache(path, cache.path()).Open();
    }
    std::vector<double> shownTimes;
    for (auto _ : state) {
        if (!kept) {
            QDir(cache.path()).removeRecursively();
        }
        const auto start = Clock::now();
        ChartWindow window(LocalClock(), cache.path());
        window.resize(FirstPictureSize);
        QSignalSpy shown(&window, &ChartWindow::LogShown);
        window.OpenLog(path);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        shownTimes.push_back(Milliseconds(Clock::now() - start));
        if (!window.Loaded()) {
            shown.wait(60000);
        }
        window.Chart()->repaint();
        state.SetIterationTime(Milliseconds(Clock::now() - start) / 1000);
    }
    std::sort(shownTimes.begin(), shownTimes.end());
    state.counters["shown_ms"] = shownTimes[shownTimes.size() / 2];
    state.counters["peak_rss_mb"] = static_cast<double>(PeakResidentKilobytes()) / 1024;
}
BENCHMARK(BM_WindowFirstPicture)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const LogTimeline& YearOfLog()
{
    static const std::unique_ptr<LogTimeline> log = ReadWhole(LogPath());
    return *log;
}

// Spans from the whole year down to ten minutes, by the argument.
double SpanOf(int64_t which, const LogTimeline& log)
{
    switch (which) {
    case 0:
        return log.Extent()->Length();
    case 1:
        return 30 * Viewport::OneDay;
    case 2:
        return Viewport::Week;
    case 3:
        return Viewport::OneDay;
    case 4:
        return 3600;
    default:
        return 600;
    }
}

void Redraw(ChartPainter& painter, const Viewport& view, QImage& image)
{
    QPainter device(&image);
    painter.Paint(device, QRectF(QPointF(0, 0), QSizeF(RedrawSize)), view, ChartOptions());
}

// Each frame pans the view a little, across the year's middle.
void BM_RedrawPanning(benchmark::State& state)
{
    const LogTimeline& log = YearOfLog();
    Viewport view;
    view.SetData(log.Extent());
    const double span = SpanOf(state.range(0), log);
    view.ZoomTo({log.Extent()->Length() / 2 - span / 2, log.Extent()->Length() / 2 + span / 2}, std::nullopt);
    QImage image(RedrawSize, QImage::Format_RGB32);
    ChartPainter painter(log, LocalClock(), QLocale(), ChartFont());
    // The first frame of a painter lays out its glyphs: the first picture's
    // cost, measured above, not a redraw's.
    Redraw(painter, view, image);
    double direction = 1;
    FrameTimes frames;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double processorStart = ThreadMilliseconds();
        view.Pan(direction * PanStep * span);
        if (view.Time().begin <= log.Extent()->begin || view.Time().end >= log.Extent()->end) {
            direction = -direction;
        }
        Redraw(painter, view, image);
        const double elapsed = Milliseconds(Clock::now() - start);
        frames.Add(elapsed, ThreadMilliseconds() - processorStart);
        state.SetIterationTime(elapsed / 1000);
    }
    frames.Report(state);
}
BENCHMARK(BM_RedrawPanning)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each frame zooms in or out a step about a point, as the wheel does, between
// the whole year and ten minutes.
void BM_RedrawZooming(benchmark::State& state)
{
    const LogTimeline& log = YearOfLog();
    Viewport view;
    view.SetData(log.Extent());
    QImage image(RedrawSize, QImage::Format_RGB32);
    ChartPainter painter(log, LocalClock(), QLocale(), ChartFont());
    Redraw(painter, view, image);
    double factor = ZoomStep;
    FrameTimes frames;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double processorStart = ThreadMilliseconds();
        view.ZoomAt(factor, 0.37);
        if (view.Time().Length() <= 600 || view.ShowsWhole()) {
            factor = 1 / factor;
        }
        Redraw(painter, view, image);
        const double elapsed = Milliseconds(Clock::now() - start);
        frames.Add(elapsed, ThreadMilliseconds() - processorStart);
        state.SetIterationTime(elapsed / 1000);
    }
    frames.Report(state);
}
BENCHMARK(BM_RedrawZooming)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// The offscreen platform's notes about window hints would scatter the table.
void DropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(DropQtNotes);
    // Drawn off screen, on any machine.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(const_cast<char*>("-platform"));
    arguments.push_back(const_cast<char*>("offscreen"));
    int count = static_cast<int>(arguments.size());
    QApplication application(count, arguments.data());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
