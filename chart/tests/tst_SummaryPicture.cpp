// The chart drawn from a log's summary beside the chart drawn from every
// reading, pixel for pixel: the same picture where the view's readings are
// read in full (a close view, a log of a few months), and within the stated
// tolerance where they are drawn from the blocks (a long view of a long log):
// a block's lowest and highest are drawn at its middle, so a reading's run
// may be drawn one column aside, and may fill a column the full picture left
// blank. Each series is drawn alone for that comparison: every pixel of it
// in one picture has its colour in the other in the same row at most one
// column aside, both ways, and every other pixel away from both pictures'
// series (the axes, the labels, the grid, the background) is the same.
// Compared as one picture, the tolerance would hold or not by where the
// columns fall: a column left blank between two spikes drawn one column
// aside, or a reading's pixel whose neighbour the averages' line covers, is
// within it, yet has no pixel of its colour beside it in the other picture.
// Where the columns fall follows the plot's width, which the labels' font
// sets: the composite comparison failed at 64 of 101 picture widths from
// 1150 to 1250 with one font and at the width used here with another.

#include "BlockSummary.h"
#include "ChartOptions.h"
#include "ChartPainter.h"
#include "LogBuilder.h"
#include "LogTimeline.h"
#include "SpanStatistics.h"
#include "TimelineFill.h"
#include "Viewport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr QSize PictureSize(1200, 600);

int Wander(size_t i)
{
    return 18 + static_cast<int>(std::lround(6 * std::sin(static_cast<double>(i) / 40.0))) + (i % 997 == 0 ? 9 : 0);
}

LocalClock Utc()
{
    return LocalClock(QTimeZone::utc());
}

QImage Picture(const LogTimeline& log, const Viewport& view, const ChartOptions& options = ChartOptions())
{
    QImage image(PictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter device(&image);
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    ChartPainter painter(log, Utc(), QLocale::c(), font);
    painter.Paint(device, QRectF(QPointF(0, 0), QSizeF(PictureSize)), view, options);
    return image;
}

// Whether image has colour at (x, y) or a column to either side.
bool NearColour(const QImage& image, int x, int y, QRgb colour)
{
    return image.pixel(x, y) == colour || (x > 0 && image.pixel(x - 1, y) == colour)
           || (x + 1 < image.width() && image.pixel(x + 1, y) == colour);
}

// Pixels of the series' colour in a with none of it in b's row within one
// column.
int SeriesUnmatched(const QImage& a, const QImage& b, QRgb series)
{
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == series && !NearColour(b, x, y, series)) {
                ++unmatched;
            }
        }
    }
    return unmatched;
}

// Pixels that differ away from the series of either picture.
int OthersDiffering(const QImage& a, const QImage& b, QRgb series)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && !NearColour(a, x, y, series) && !NearColour(b, x, y, series)) {
                ++differing;
            }
        }
    }
    return differing;
}

}  // namespace

class SummaryPictureTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsFromEveryReading_data();
    void sameAsFromEveryReading();
};

void SummaryPictureTest::sameAsFromEveryReading_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<double>("from");  // share of the log's extent
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("exact");

    const std::string small = LogBuilder()
                                  .Readings(3000, Wander)
                                  .Wait(7200)
                                  .Readings(2000, Wander)
                                  .Wait(-1800)
                                  .Readings(2000, Wander)
                                  .Line("14.03.2005 13:")
                                  .Text("\r\n", false);
    const QByteArray smallLog = QByteArray::fromStdString(small);
    QTest::newRow("small, whole") << smallLog << 0.0 << 1.0 << true;
    QTest::newRow("small, an hour") << smallLog << 0.4 << 0.45 << true;
    QTest::newRow("small, across the gap") << smallLog << 0.3 << 0.7 << true;

    // Some 70 days: more readings than a view reads in full.
    const QByteArray longLog = QByteArray::fromStdString(
        LogBuilder().Readings(TimelineFill::MostReadings + 80'000, Wander).Wait(90'000).Readings(5000, Wander).Text());
    QTest::newRow("long, whole") << longLog << 0.0 << 1.0 << false;
    QTest::newRow("long, a day") << longLog << 0.5 << 0.515 << true;
    QTest::newRow("long, the end") << longLog << 0.98 << 1.0 << true;
}

void SummaryPictureTest::sameAsFromEveryReading()
{
    QFETCH(QByteArray, log);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, exact);
    const std::string bytes = log.toStdString();

    LogTimeline full(Utc());
    full.Append(bytes);
    full.Commit();
    QVERIFY(full.Extent());
    Viewport view;
    view.SetData(full.Extent());
    const double length = full.Extent()->Length();
    view.ZoomTo({full.Extent()->begin + from * length, full.Extent()->begin + to * length}, std::nullopt);

    BlockSummary summary(Utc());
    const uint64_t taken = summary.Append(bytes);
    const BlockSummary::Ending ending = summary.EndingWith(std::string_view(bytes).substr(taken));
    LogTimeline drawn(Utc());
    const auto coverage = TimelineFill::Fill(drawn, summary, ending, view.Time(), [&](size_t first, size_t end) {
        const uint64_t offset = summary.Blocks()[first].offset;
        return summary.ReadingsOf(first, end, std::string_view(bytes).substr(offset, summary.EndOffset(end) - offset));
    });
    QCOMPARE(coverage.fromBlocks, !exact);
    QCOMPARE(drawn.Extent()->begin, full.Extent()->begin);
    QCOMPARE(drawn.Extent()->end, full.Extent()->end);
    QCOMPARE(drawn.StoppedAt().has_value(), full.StoppedAt().has_value());

    const QImage expected = Picture(full, view);
    const QImage got = Picture(drawn, view);
    if (exact) {
        QVERIFY(got == expected);
    } else {
        if (qEnvironmentVariableIsSet("SUMMARY_PICTURE_DUMP")) {
            expected.save(QStringLiteral("/tmp/cs/expected.png"));
            got.save(QStringLiteral("/tmp/cs/got.png"));
        }
        QVERIFY(got != expected);  // drawn from the blocks indeed
        ChartOptions alone;
        alone.averages = false;
        const QRgb readings = ChartPainter::ReadingsColor().rgb();
        const QImage expectedReadings = Picture(full, view, alone);
        const QImage gotReadings = Picture(drawn, view, alone);
        QCOMPARE(SeriesUnmatched(gotReadings, expectedReadings, readings), 0);
        QCOMPARE(SeriesUnmatched(expectedReadings, gotReadings, readings), 0);
        QCOMPARE(OthersDiffering(gotReadings, expectedReadings, readings), 0);
        alone.averages = true;
        alone.readings = false;
        const QRgb averages = ChartPainter::AveragesColor().rgb();
        const QImage expectedAverages = Picture(full, view, alone);
        const QImage gotAverages = Picture(drawn, view, alone);
        QCOMPARE(SeriesUnmatched(gotAverages, expectedAverages, averages), 0);
        QCOMPARE(SeriesUnmatched(expectedAverages, gotAverages, averages), 0);
        QCOMPARE(OthersDiffering(gotAverages, expectedAverages, averages), 0);
        // The figures of the whole log, from the blocks, are the readings' own.
        const SpanStatistics figures = TimelineFill::Statistics(summary, ending, view.Time());
        const SpanStatistics own = SpanStatistics::Of(full.ReadingSeries(), view.Time());
        QCOMPARE(figures.count, own.count);
        QCOMPARE(figures.minimum, own.minimum);
        QCOMPARE(figures.maximum, own.maximum);
        QCOMPARE(figures.mean, own.mean);
    }
}

QTEST_MAIN(SummaryPictureTest)
#include "tst_SummaryPicture.moc"
