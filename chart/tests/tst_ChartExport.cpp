// tervalo-chart --export from outside: no display, the picture of the asked
// size with the line where the log puts it, and a command-line tool's exit
// statuses.

#include "ChartPainter.h"
#include "LogBuilder.h"
#include "LogTimeline.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path of the built command, set by the build as a macro.
const QString Program = QStringLiteral(TERVALO_CHART_PATH);
constexpr int FontPixels = 13;  // as the command draws
// Must agree with the "800x400" given to the command, because the expected pixel positions are
// computed for this size.
constexpr QSize Size(800, 400);
// Colour distance within which a pixel counts as a series' colour, for the
// lines' antialiased edges.
constexpr int ColourTolerance = 60;
// Rows looked at above and below the expected one, five in all, so that rounding and the line's
// thickness do not matter.
constexpr int RowsAround = 2;

// An hour of readings 9 and 11 in turn (their averages 10), two hours of
// nothing, an hour of 29 and 31.
std::string ZigzagLog()
{
    LogBuilder log(LogBuilder::Start);
    log.Readings(360, [](size_t i) { return i % 2 == 0 ? 9 : 11; });
    // The second hour of readings thus begins 3600 + 7200 s after the first reading, at minute
    // 180, which the picture's test relies on.
    log.Wait(7200);
    log.Readings(360, [](size_t i) { return i % 2 == 0 ? 29 : 31; });
    return log.Text();
}

// An hour of readings 20 in 2005, one on 01.01.2100, then an hour of 29 and
// 31 in turn from 31.12.9999 22:00:05: seconds after the first reading that
// 32 bits do not hold.
constexpr int64_t FarHour = 2932896 * civil::SecondsPerDay + 22 * 3600 + 5;  // 31.12.9999 22:00:05

// The lone reading of 2100 lies between the two hours, so the log has two very long gaps.
std::string FarDatesLog()
{
    LogBuilder log(LogBuilder::Start);
    log.Readings(360, [](size_t) { return 20; });
    log.Line("01.01.2100 12:00:05 25");
    // Waits for exactly what is missing between the builder's clock and FarHour, so the last hour
    // starts there whatever was written before.
    log.Wait(FarHour - log.Now());
    // 342 readings at ten seconds are 57 minutes, enough for the minutes 15, 30 and 45 that are
    // looked at and still within the year 9999.
    log.Readings(342, [](size_t i) { return i % 2 == 0 ? 29 : 31; });
    return log.Text();
}

struct Run {
    // Stays -1 for a command that did not end by itself, a value that no test expects.
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Without a display: no DISPLAY, no platform asked for.
Run RunChart(const QStringList& arguments, const QString& directory)
{
    QProcess chart;
    // A command started without --log looks for the log in this folder.
    chart.setWorkingDirectory(directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // UTC and the C locale match the clock and locale the tests give their own ChartPainter.
    // Another locale could make labels wider and so move the plot.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    // The logs' summaries go with the test's files.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), directory + QStringLiteral("/cache"));
    chart.setProcessEnvironment(environment);
    chart.start(Program, arguments);
    // Blocks until the command has ended, so that both outputs are complete when they are read
    // below.
    chart.waitForFinished();
    // A crash has no exit code of its own and is told as -1. The two outputs stay apart, since the
    // tests check which of them a message went to.
    return {chart.exitStatus() == QProcess::NormalExit ? chart.exitCode() : -1,
            QString::fromLocal8Bit(chart.readAllStandardOutput()),
            QString::fromLocal8Bit(chart.readAllStandardError())};
}

// Returns nothing, as QVERIFY leaves a function with a bare return. The file is closed on leaving,
// so a command started afterwards finds all the bytes.
void Write(const QString& fileName, const std::string& bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Sum of the differences in red, green and blue, from 0 to 765, with alpha left out. Colours that
// differ by 20, 10 and 5 are 35 apart and count as the same under the tolerance of 60.
int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Whether a pixel near (x, y) has the colour.
bool ColourNear(const QImage& image, double x, double y, const QColor& colour)
{
    // Only the column of x is searched, and x has to lie inside the picture; rows beyond its top
    // or bottom are skipped.
    for (int row = static_cast<int>(y) - RowsAround; row <= static_cast<int>(y) + RowsAround; ++row) {
        if (row >= 0 && row < image.height()
            && Distance(image.pixelColor(static_cast<int>(x), row), colour) < ColourTolerance) {
            return true;
        }
    }
    return false;
}

bool ColourInColumn(const QImage& image, double x, const QRectF& plot, const QColor& colour)
{
    // Keeps off the plot's edges: for a plot from 10 to 360 the rows 12 to 358 are searched.
    for (int row = static_cast<int>(plot.top()) + 2; row < static_cast<int>(plot.bottom()) - 1; ++row) {
        if (Distance(image.pixelColor(static_cast<int>(x), row), colour) < ColourTolerance) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Runs the built command and compares its pictures with positions that ChartPainter computes in
// this process from the same log text. The tests share one folder and the log written there at the
// start; those that need another log write it under a name of its own or use another folder.
class ChartExportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, and a slot ending in _data before its
    // namesake, to supply the rows.
    void initTestCase();
    void pictureShowsTheLog_data();
    void pictureShowsTheLog();
    void exitStatus_data();
    void exitStatus();
    void badLineIsReportedAfterThePicture();
    void farDatesAreDrawnWhereTheyAre();
    void folderInPlaceOfTheLogIsNotAFile();

private:
    // Removed with its logs, pictures and cache when the test object goes.
    QTemporaryDir directory_;
};

void ChartExportTest::initTestCase()
{
    QVERIFY(directory_.isValid());
    // The name the command looks for in its working folder when no --log is given.
    Write(directory_.filePath(QStringLiteral("История.txt")), ZigzagLog());
}

void ChartExportTest::pictureShowsTheLog_data()
{
    // The same checks run on both formats; the file name's suffix is what selects the format.
    QTest::addColumn<QString>("fileName");
    QTest::newRow("png") << QStringLiteral("chart.png");
    QTest::newRow("svg") << QStringLiteral("chart.svg");
}

void ChartExportTest::pictureShowsTheLog()
{
    QFETCH(QString, fileName);
    const Run run = RunChart(
        {QStringLiteral("--export"), fileName, QStringLiteral("--size"), QStringLiteral("800x400")}, directory_.path());
    QCOMPARE(run.exitCode, 0);
    // A successful export says nothing on standard output.
    QVERIFY2(run.standardOutput.isEmpty(), qPrintable(run.standardOutput));

    QImage image;
    const QString written = directory_.filePath(fileName);
    if (fileName.endsWith(QLatin1String(".png"))) {
        QVERIFY(image.load(written));
    } else {
        QSvgRenderer svg(written);
        QVERIFY(svg.isValid());
        // With a view box of the picture's own size, one SVG unit becomes one pixel, and the
        // positions computed below hold for both formats.
        QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), Size));
        image = QImage(Size, QImage::Format_RGB32);
        // A new QImage holds undefined pixels; without the fill, leftover memory could pass for a
        // line's colour.
        image.fill(Qt::white);
        QPainter painter(&image);
        // The painter ends with this block, before any pixel is read.
        svg.render(&painter);
    }
    QCOMPARE(image.size(), Size);

    // Where the fixture's values land, as the command lays the chart out.
    LogTimeline log{LocalClock(QTimeZone::utc())};
    log.Append(ZigzagLog());
    log.Commit();
    Viewport view;
    // The command was given no span, so the view stays on the whole log.
    view.SetData(log.Extent());
    QFont font = QGuiApplication::font();
    // The font has to be the command's size, because labels take room from the plot and so shift
    // every expected position.
    font.setPixelSize(FontPixels);
    ChartPainter painter(log, LocalClock(QTimeZone::utc()), QLocale::c(), font);
    // Options are left at their defaults, as on the command line used above.
    const PlotMapping mapping = painter.Mapping(QRectF(QPointF(0, 0), QSizeF(Size)), view, ChartOptions());

    const QColor readings = ChartPainter::ReadingsColor();
    const QColor averages = ChartPainter::AveragesColor();
    // The picture shows four hours in at most 800 columns, so a column covers 18 s or more.
    // Readings ten seconds apart then swing between 9 and 11 within about a column, and both
    // values are found at the same x.
    for (const double minute : {15.0, 30.0, 45.0}) {
        const double x = mapping.X(minute * 60);
        QVERIFY2(ColourNear(image, x, mapping.Y(9), readings), qPrintable(QString::number(minute)));
        QVERIFY2(ColourNear(image, x, mapping.Y(11), readings), qPrintable(QString::number(minute)));
        QVERIFY2(ColourNear(image, x, mapping.Y(10), averages), qPrintable(QString::number(minute)));
        // 20 lies midway between the two hours' values, where neither series has anything to draw.
        QVERIFY(!ColourNear(image, x, mapping.Y(20), readings));
        QVERIFY(!ColourNear(image, x, mapping.Y(20), averages));
        // The second hour starts 180 minutes after the first, so the same minutes are looked at
        // there.
        const double later = mapping.X((minute + 180) * 60);
        QVERIFY(ColourNear(image, later, mapping.Y(29), readings));
        QVERIFY(ColourNear(image, later, mapping.Y(31), readings));
        QVERIFY(ColourNear(image, later, mapping.Y(30), averages));
        QVERIFY(!ColourNear(image, later, mapping.Y(20), readings));
    }
    // Nothing drawn across the two hours without readings.
    for (const double minute : {75.0, 120.0, 165.0}) {
        QVERIFY2(!ColourInColumn(image, mapping.X(minute * 60), mapping.plot, readings),
                 qPrintable(QString::number(minute)));
        QVERIFY2(!ColourInColumn(image, mapping.X(minute * 60), mapping.plot, averages),
                 qPrintable(QString::number(minute)));
    }
}

void ChartExportTest::exitStatus_data()
{
    // Status 2 stands for a command line that cannot be understood, 1 for a file that cannot be
    // read or written, and 0 for success.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOutput");  // a part of it
    QTest::addColumn<QString>("standardError");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tervalo-chart"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "tervalo-chart " TERVALO_VERSION "\n"
                             << "";
    QTest::newRow("unknown option")
        << QStringList{"--colour", "red"} << 2 << ""
        << "tervalo-chart: unknown option '--colour'\nusage: tervalo-chart [OPTION]... [FILE]\n"
           "Try 'tervalo-chart --help' for more information.\n";
    QTest::newRow("no value") << QStringList{"--export"} << 2 << ""
                              << "option '--export' needs a value";
    QTest::newRow("wrong suffix") << QStringList{"--export", "chart.jpg"} << 2 << ""
                                  << "neither .png nor .svg";
    // The date is well formed but February has no 31st, so the calendar is checked and not just
    // the pattern.
    QTest::newRow("bad date") << QStringList{"--export", "a.png", "--to", "31.02.2005"} << 2 << ""
                              << "--to: \"31.02.2005\" is no date";
    QTest::newRow("bad size") << QStringList{"--export", "a.png", "--size", "800"} << 2 << ""
                              << "--size";
    QTest::newRow("missing log") << QStringList{"--export", "a.png", "--log", "absent.txt"} << 1 << ""
                                 << "Cannot open file";
    QTest::newRow("unwritable picture") << QStringList{"--export", "no/such/folder/a.png"} << 1 << ""
                                        << "Cannot write";
    // The two ends are written in different forms on purpose of the row: the log's own
    // day.month.year and the ISO form with a T.
    QTest::newRow("span") << QStringList{"--export", "a.png", "--from", "14.03.2005 12:40", "--to", "2005-03-14T16:00"}
                          << 0 << ""
                          << "";
}

void ChartExportTest::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    const Run run = RunChart(arguments, directory_.path());
    QCOMPARE(run.exitCode, exitCode);
    // An empty part is contained in any text, so rows without one pass here; where an error is
    // expected, the output's emptiness is checked further down.
    QVERIFY2(run.standardOutput.contains(standardOutput), qPrintable(run.standardOutput));
    if (standardError.isEmpty()) {
        QVERIFY2(run.standardError.isEmpty(), qPrintable(run.standardError));
    } else {
        QVERIFY2(run.standardError.contains(standardError), qPrintable(run.standardError));
        // Errors go to standard error alone, so that a script reading the output never takes a
        // message for a result.
        QVERIFY(run.standardOutput.isEmpty());
    }
}

void ChartExportTest::badLineIsReportedAfterThePicture()
{
    const QString log = directory_.filePath(QStringLiteral("bad.txt"));
    Write(log, LogBuilder()
                   .Readings(50, [](size_t) { return 20; })
                   .Reading("2x")
                   .Readings(5, [](size_t) { return 20; })
                   .Text());
    const QString picture = directory_.filePath(QStringLiteral("bad.png"));
    const Run run = RunChart({"--export", picture, "--log", log}, directory_.path());
    // The picture is written although the status reports a failure: a bad line ends the reading,
    // not the export.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains(QStringLiteral("line 51: '2x' is not a valid integer value")),
             qPrintable(run.standardError));
    QImage image;
    QVERIFY(image.load(picture));
    // The size used when --size is not given.
    QCOMPARE(image.size(), QSize(1200, 600));
}

void ChartExportTest::farDatesAreDrawnWhereTheyAre()
{
    // Checks the hand-computed FarHour against the builder's calendar before anything is built on
    // it.
    QCOMPARE(LogBuilder::Stamp(FarHour), std::string("31.12.9999 22:00:05"));
    const QString log = directory_.filePath(QStringLiteral("far.txt"));
    Write(log, FarDatesLog());
    const QString picture = directory_.filePath(QStringLiteral("far.png"));
    const Run run = RunChart({"--export", picture, "--log", log, "--size", "800x400", "--from", "31.12.9999 21:30",
                              "--to", "31.12.9999 23:30"},
                             directory_.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardError.isEmpty(), qPrintable(run.standardError));
    QImage image;
    QVERIFY(image.load(picture));

    // Where the command puts that span, as it lays the chart out.
    LogTimeline chart{LocalClock(QTimeZone::utc())};
    chart.Append(FarDatesLog());
    chart.Commit();
    Viewport view;
    view.SetData(chart.Extent());
    // Subtracted as 64-bit integers and converted afterwards. The result, about 2.5e11 s, is far
    // beyond 32 bits, yet a double still holds it exactly.
    const double hour = static_cast<double>(FarHour - chart.Base());
    // FarHour is 22:00:05. Taking off the 5 s gives the full hour, so the view runs from 21:30 to
    // 23:30, the span asked for on the command line.
    view.ZoomTo({hour - 1800 - 5, hour + 5400 - 5}, std::nullopt);
    QFont font = QGuiApplication::font();
    font.setPixelSize(FontPixels);
    ChartPainter painter(chart, LocalClock(QTimeZone::utc()), QLocale::c(), font);
    const PlotMapping mapping = painter.Mapping(QRectF(QPointF(0, 0), QSizeF(Size)), view, ChartOptions());

    const QColor readings = ChartPainter::ReadingsColor();
    const QColor averages = ChartPainter::AveragesColor();
    for (const double minute : {15.0, 30.0, 45.0}) {
        // Counted from the first of the far readings; minute 15 is 22:15:05.
        const double x = mapping.X(hour + minute * 60);
        QVERIFY2(ColourNear(image, x, mapping.Y(29), readings), qPrintable(QString::number(minute)));
        QVERIFY2(ColourNear(image, x, mapping.Y(31), readings), qPrintable(QString::number(minute)));
        QVERIFY2(ColourNear(image, x, mapping.Y(30), averages), qPrintable(QString::number(minute)));
    }
    // Nothing in the half hour before them.
    QVERIFY(!ColourInColumn(image, mapping.X(hour - 900), mapping.plot, readings));
    QVERIFY(!ColourInColumn(image, mapping.X(hour - 900), mapping.plot, averages));
}

void ChartExportTest::folderInPlaceOfTheLogIsNotAFile()
{
    // A folder of its own, since the shared one already has a file of that name.
    QTemporaryDir directory;
    QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("История.txt")));
    const Run run = RunChart({"--export", "a.png"}, directory.path());
    QCOMPARE(run.exitCode, 1);
    // The whole text is compared, so an additional message would fail the test as well.
    QCOMPARE(run.standardError, QStringLiteral("tervalo-chart: Cannot open file \"%1\". Not a regular file.\n")
                                    .arg(directory.filePath(QStringLiteral("История.txt"))));
    // The failure must come before the picture is created, leaving no file behind.
    QVERIFY(!QFile::exists(directory.filePath(QStringLiteral("a.png"))));
}

// Creates the application object, which QGuiApplication::font() and the font metrics behind the
// mapping need.
QTEST_MAIN(ChartExportTest)
#include "tst_ChartExport.moc"
