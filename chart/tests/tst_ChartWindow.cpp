// The chart's window on the offscreen platform: a log followed as it grows,
// and the mouse, keys and fields over the small fixture log.

#include "ChartFixture.h"
#include "ChartWidget.h"
#include "ChartWindow.h"
#include "LogBuilder.h"
#include "StatisticsPanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Appends as the logging program does: under the log's lock, whole lines.
void AppendToLog(const QString& fileName, const std::string& bytes)
{
    // Without O_CREAT a missing log is an error instead of a new file. O_APPEND puts the bytes at
    // the end, wherever that is by then.
    const int file = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(file >= 0);
    // Waits until any other holder of the log's lock has let go; closing the descriptor gives the
    // lock up again.
    QCOMPARE(::flock(file, LOCK_EX), 0);
    // The bytes go out in one call, and a partial write counts as a failure.
    QCOMPARE(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
}

// Six more readings after the fixture's last, a minute on.
const std::string MoreLines =
    "14.03.2005 13:01:00 12\r\n"
    "14.03.2005 13:01:10 13\r\n"
    "14.03.2005 13:01:20 14\r\n"
    "14.03.2005 13:01:30 15\r\n"
    "14.03.2005 13:01:40 14\r\n"
    "14.03.2005 13:01:50 13\r\n";
// 13:01:50, the last of the added lines, is 1 h 1 min 50 s after the first reading at 12:00:00,
// which makes 3710 s.
constexpr double GrownEnd = 3710.0;

// The button is the one that changed, none for a move, and held lists those down after the event.
// sendEvent returns once the widget has handled it, so the effect can be checked at once.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Every test works on a fresh window over a freshly written fixture log, while the temporary
// folder stays from the first test to the last. Changes to the log file reach the window through
// its follower, so those tests wait; mouse and key events are sent straight to the widget and
// their effects compared immediately.
class ChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs this after each test or data row, just as it runs init before each.
    void cleanup();
    void followsTheGrowingLog_data();
    void followsTheGrowingLog();
    void lineBeingWrittenAndBadLine();
    void replacedLogIsReadAgain();
    void logThatAppearsLaterIsShown();
    void wheelZoomsAboutThePointer();
    void dragPansAndRectangleZooms();
    void keysAndButtons_data();
    void keysAndButtons();
    void statisticsOfTheSpanShown();
    void thresholdsAndSeries();
    void statusCountsEveryReadingOfALongLog();

private:
    QAction* Action(const QString& text) const;

    QTemporaryDir directory_;
    QString log_;
    std::unique_ptr<ChartWindow> window_;
};

void ChartWindowTest::init()
{
    QVERIFY(directory_.isValid());
    log_ = directory_.filePath(QStringLiteral("История.txt"));
    QFile file(log_);
    // Truncating brings the log back to the fixture after a test that made it longer or replaced
    // it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(fixture::FixtureLog.data(), static_cast<qint64>(fixture::FixtureLog.size()));
    file.close();
    window_ = std::make_unique<ChartWindow>(LocalClock(QTimeZone::utc()), directory_.filePath(QStringLiteral("cache")));
    window_->resize(1100, 600);
    window_->show();
    // The spy has to exist before OpenLog, or a signal sent early would be missed.
    QSignalSpy shown(window_.get(), &ChartWindow::LogShown);
    window_->OpenLog(log_);
    QVERIFY(shown.wait(5000));
    // Makes sure that the fixture was read completely, as the tests count new readings from here.
    QCOMPARE(window_->Follower()->Log()->ReadingSeries().Size(), fixture::ReadingCount);
}

void ChartWindowTest::cleanup()
{
    // The window goes before the next init rewrites the log, so that it does not follow the
    // change.
    window_.reset();
}

// Finds an action by the exact text shown to the user. Returns null when there is none, which
// callers check before they trigger it.
QAction* ChartWindowTest::Action(const QString& text) const
{
    for (QAction* action : window_->findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void ChartWindowTest::followsTheGrowingLog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("beginAfter");  // nan: moves with the end
    QTest::addColumn<double>("endAfter");
    // An empty action leaves the view as it opened, on the whole log.
    QTest::newRow("whole log stays whole") << QString() << 0.0 << GrownEnd;
    QTest::newRow("last day keeps the end") << QStringLiteral("Last day") << GrownEnd - Viewport::OneDay << GrownEnd;
    // "Earlier" is no action of the window but a word the test handles itself.
    QTest::newRow("earlier view stays") << QStringLiteral("Earlier") << 0.0 << fixture::End;
}

void ChartWindowTest::followsTheGrowingLog()
{
    QFETCH(QString, action);
    QFETCH(double, beginAfter);
    QFETCH(double, endAfter);
    ChartWidget* chart = window_->Chart();
    if (action == QLatin1String("Earlier")) {
        // Half the log from its start: this view does not touch the log's end, so growth must
        // leave it alone.
        chart->View().ZoomAt(0.5, 0.0);
        chart->ViewChanged();
        // Takes the end from the view just made, replacing the value in the data row.
        endAfter = chart->View().Time().end;
    } else if (!action.isEmpty()) {
        QVERIFY(Action(action));
        Action(action)->trigger();
    }
    AppendToLog(log_, MoreLines);
    // Keeps the event loop running until the count fits or the time is up; the follower needs that
    // loop to notice the change.
    QTRY_COMPARE(window_->Follower()->Log()->ReadingSeries().Size(), fixture::ReadingCount + 6);
    QCOMPARE(chart->View().Time().begin, beginAfter);
    QCOMPARE(chart->View().Time().end, endAfter);
    // The third of the added lines, which reads 14, so the new readings are in the right order.
    QCOMPARE(window_->Follower()->Log()->ReadingSeries().At(fixture::ReadingCount + 2), int16_t{14});
}

void ChartWindowTest::lineBeingWrittenAndBadLine()
{
    const LogTimeline* log = window_->Follower()->Log();
    // The line has no end yet, but its reading is shown already, as 1.
    AppendToLog(log_, "14.03.2005 13:01:00 1");
    QTRY_COMPARE(log->ReadingSeries().Size(), fixture::ReadingCount + 1);
    QCOMPARE(log->ReadingSeries().At(fixture::ReadingCount), int16_t{1});
    AppendToLog(log_, "4\r\n");
    // With "4" and the line end the same line reads 14. The last reading is corrected in place, so
    // the count stays at 17.
    QTRY_COMPARE(log->ReadingSeries().At(fixture::ReadingCount), int16_t{14});
    QCOMPARE(log->ReadingSeries().Size(), fixture::ReadingCount + 1);

    AppendToLog(log_, "14.03.2005 13:01:10 y1\r\n14.03.2005 13:01:20 15\r\n");
    QTRY_VERIFY(log->StoppedAt().has_value());
    // The 16 fixture lines and the one just completed make 17, so the bad line is number 18.
    QCOMPARE(log->StoppedAt()->line, fixture::ReadingCount + 2);
    // The good line after the bad one is not taken: reading stops there.
    QCOMPARE(log->ReadingSeries().Size(), fixture::ReadingCount + 1);
    const auto labels = window_->statusBar()->findChildren<QLabel*>();
    // Any label of the status bar may carry the message, so the test does not depend on their
    // order.
    const bool told = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains(QStringLiteral("stopped at line 18: 'y1' is not a valid integer value"));
    });
    QVERIFY(told);
}

void ChartWindowTest::replacedLogIsReadAgain()
{
    QSignalSpy reloaded(window_->Follower(), &SummaryLogFollower::Reloaded);
    // Written under another name first and then renamed over the log, so the name leads to a
    // different file at one stroke and never to a half-written one.
    const QString replacement = directory_.filePath(QStringLiteral("new.txt"));
    QFile file(replacement);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MoreLines.data(), static_cast<qint64>(MoreLines.size()));
    file.close();
    QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(log_).constData()) == 0);
    QTRY_COMPARE(reloaded.count(), 1);
    // Six readings and not 22: the old log's readings are gone, not added to. The log is asked for
    // anew after the reload.
    QCOMPARE(window_->Follower()->Log()->ReadingSeries().Size(), size_t{6});
    // Shown whole, from its own first reading: its 50 s in the shortest span.
    QCOMPARE(window_->Chart()->View().Time(),
             (TimeSpan{25 - Viewport::ShortestSpan / 2, 25 + Viewport::ShortestSpan / 2}));
}

// Logging is switched on by creating the log: a window opened before shows
// the log once it is there.
void ChartWindowTest::logThatAppearsLaterIsShown()
{
    const QString later = directory_.filePath(QStringLiteral("later.txt"));
    ChartWindow window(LocalClock(QTimeZone::utc()), directory_.filePath(QStringLiteral("cache")));
    QSignalSpy shown(&window, &ChartWindow::LogShown);
    window.OpenLog(later);
    // LogShown comes even when the file cannot be opened; the window then holds an error and goes
    // on looking.
    QVERIFY(shown.wait(5000));
    QVERIFY(window.Follower()->Error().has_value());
    QVERIFY(window.Follower()->Error()->contains(QStringLiteral("Cannot open file")));
    QFile file(later);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixture::FixtureLog.data(), static_cast<qint64>(fixture::FixtureLog.size()));
    file.close();
    // Time for two rounds of the follower's polling and a second more, since the file may appear
    // just after a look.
    QTRY_COMPARE_WITH_TIMEOUT(window.Follower()->Log()->ReadingSeries().Size(), fixture::ReadingCount,
                              2 * static_cast<int>(SummaryLogFollower::PollInterval.count()) + 1000);
    // The earlier error has to be withdrawn once the log can be read.
    QVERIFY(!window.Follower()->Error().has_value());
    QCOMPARE(window.Chart()->View().Time(), (TimeSpan{0, fixture::End}));
}

void ChartWindowTest::wheelZoomsAboutThePointer()
{
    ChartWidget* chart = window_->Chart();
    const PlotMapping before = chart->Mapping();
    // A quarter into the plot and not its middle, so that a zoom about the centre would fail.
    const QPointF at(before.plot.left() + before.plot.width() / 4, before.plot.center().y());
    const double timeAtPointer = before.TimeAt(at.x());
    // Two notches in a single event, given as an angle with no pixel distance.
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 2 * ChartWidget::WheelNotch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    const PlotMapping after = chart->Mapping();
    // Each notch multiplies the length by WheelZoom, so two give its square.
    QVERIFY(qAbs(after.time.Length() - fixture::End * ChartWidget::WheelZoom * ChartWidget::WheelZoom) < 1e-6);
    // The time under the pointer must be the same before and after.
    QVERIFY(qAbs(after.TimeAt(at.x()) - timeAtPointer) < 1e-6);
}

void ChartWindowTest::dragPansAndRectangleZooms()
{
    ChartWidget* chart = window_->Chart();
    // The whole log leaves no room to pan; half of it, from the start, can move to later times.
    chart->View().ZoomAt(0.5, 0.0);
    chart->ViewChanged();
    PlotMapping mapping = chart->Mapping();
    const QPointF from = mapping.plot.center();
    // Dragging to the left shows later times.
    SendMouse(chart, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    SendMouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from - QPointF(100, 0));
    SendMouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, from - QPointF(100, 0));
    // The share of the plot's width that was dragged, times the time shown: 100 pixels of 1000
    // over 1800 s would be 180 s. The view began at 0, so this is also its new begin.
    const double moved = 100 / mapping.plot.width() * mapping.time.Length();
    QVERIFY(qAbs(chart->View().Time().begin - moved) < 1e-6);

    // A rectangle drawn with the right button: its times and temperatures.
    mapping = chart->Mapping();
    const QPointF corner = mapping.plot.topLeft() + QPointF(100, 50);
    const QPointF opposite = corner + QPointF(300, 120);
    SendMouse(chart, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, corner);
    SendMouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, opposite);
    SendMouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, opposite);
    // Within a pixel: the mouse has whole pixels.
    const double secondsPerPixel = mapping.time.Length() / mapping.plot.width();
    const double degreesPerPixel = mapping.values.Length() / mapping.plot.height();
    QVERIFY(qAbs(chart->View().Time().begin - mapping.TimeAt(corner.x())) <= secondsPerPixel);
    QVERIFY(qAbs(chart->View().Time().end - mapping.TimeAt(opposite.x())) <= secondsPerPixel);
    QVERIFY(chart->View().Temperatures().has_value());
    // y grows downwards, so the upper corner gives the higher temperature and the lower one the
    // lower.
    QVERIFY(qAbs(chart->View().Temperatures()->high - mapping.ValueAt(corner.y())) <= degreesPerPixel);
    QVERIFY(qAbs(chart->View().Temperatures()->low - mapping.ValueAt(opposite.y())) <= degreesPerPixel);
}

void ChartWindowTest::keysAndButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("begin");
    QTest::addColumn<double>("end");
    QTest::newRow("Home") << int(Qt::Key_Home) << QStringLiteral("Whole log") << 0.0 << fixture::End;
    QTest::newRow("D") << int(Qt::Key_D) << QStringLiteral("Last day") << fixture::End - Viewport::OneDay
                       << fixture::End;
    QTest::newRow("W") << int(Qt::Key_W) << QStringLiteral("Last week") << fixture::End - Viewport::Week
                       << fixture::End;
    // Zooming in halves the view about its middle, so from the whole log it leaves the second and
    // third quarters.
    QTest::newRow("+") << int(Qt::Key_Plus) << QStringLiteral("Zoom in") << fixture::End / 4 << fixture::End * 3 / 4;
}

void ChartWindowTest::keysAndButtons()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(double, begin);
    QFETCH(double, end);
    window_->activateWindow();
    // Key events need the active window and the focus on the chart.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    ChartWidget* chart = window_->Chart();
    chart->setFocus();
    // An odd starting view with fixed temperatures, so that a key without effect cannot pass.
    chart->View().ZoomTo({100, 200}, TemperatureSpan{0, 1});
    QTest::keyClick(chart, static_cast<Qt::Key>(key));
    if (button != QLatin1String("Zoom in")) {
        QCOMPARE(chart->View().Time(), (TimeSpan{begin, end}));
        // The preset views go back to fitted temperatures and drop the fixed range.
        QVERIFY(!chart->View().Temperatures().has_value());
        // The same by the button.
        chart->View().ZoomTo({100, 200}, std::nullopt);
        QVERIFY(Action(button));
        Action(button)->trigger();
    } else {
        // Zooming depends on the view it starts from, unlike the presets. The expected quarters
        // hold for the whole log, so it is shown first and the key pressed once more.
        chart->View().ShowWhole();
        QTest::keyClick(chart, static_cast<Qt::Key>(key));
    }
    QCOMPARE(chart->View().Time(), (TimeSpan{begin, end}));
}

void ChartWindowTest::statisticsOfTheSpanShown()
{
    StatisticsPanel* panel = window_->Statistics();
    QCOMPARE(panel->Text(QStringLiteral("readings minimum")), QStringLiteral("-5 °C"));
    QCOMPARE(panel->Text(QStringLiteral("readings maximum")), QStringLiteral("24 °C"));
    // 263 / 16 = 16.4375, shown with one decimal; the readings' extremes are whole degrees and
    // shown without.
    QCOMPARE(panel->Text(QStringLiteral("readings mean")), QStringLiteral("16.4 °C"));
    QCOMPARE(panel->Text(QStringLiteral("readings count")), QStringLiteral("16"));
    QCOMPARE(panel->Text(QStringLiteral("averages minimum")), QStringLiteral("13.2 °C"));
    QCOMPARE(panel->Text(QStringLiteral("averages maximum")), QStringLiteral("21.1 °C"));
    // The first part alone.
    window_->Chart()->View().ZoomTo({0, 90}, std::nullopt);
    // The view was changed directly, so the widget has to be told before the panel's figures
    // follow.
    window_->Chart()->ViewChanged();
    QCOMPARE(panel->Text(QStringLiteral("readings minimum")), QStringLiteral("18 °C"));
    // The first part's ten readings add up to 210, and a whole mean still shows its decimal.
    QCOMPARE(panel->Text(QStringLiteral("readings mean")), QStringLiteral("21.0 °C"));
    QCOMPARE(panel->Text(QStringLiteral("readings count")), QStringLiteral("10"));
    QCOMPARE(panel->Text(QStringLiteral("averages count")), QStringLiteral("1"));
    // The span begins at 0, the first reading, and is shown as date and time of the window's
    // clock.
    QCOMPARE(panel->Text(QStringLiteral("from")), QStringLiteral("14 Mar 2005 12:00:00"));
}

void ChartWindowTest::thresholdsAndSeries()
{
    auto* first = window_->findChild<QLineEdit*>(QStringLiteral("threshold1"));
    auto* second = window_->findChild<QLineEdit*>(QStringLiteral("threshold2"));
    QVERIFY(first && second);
    // Typed key by key with no Enter at the end, so a threshold takes effect as soon as the text
    // is a number.
    QTest::keyClicks(first, QStringLiteral("25"));
    QTest::keyClicks(second, QStringLiteral("-2x"));
    // A reference, so the checks below see the later changes without asking again.
    const ChartOptions& options = window_->Chart()->Options();
    QCOMPARE(options.thresholds[0], std::optional<double>(25.0));
    // "-2x" is no number and must set no threshold at all, not the -2 it begins with.
    QVERIFY(!options.thresholds[1].has_value());
    // Empties the field first, as typing would otherwise add to the rejected text.
    second->clear();
    QTest::keyClicks(second, QStringLiteral("18.5"));
    QCOMPARE(options.thresholds[1], std::optional<double>(18.5));
    // A threshold above the readings widens the fitted axis to show it.
    QVERIFY(window_->Chart()->Mapping().values.high > 25.0);

    QVERIFY(Action(QStringLiteral("Readings")) && Action(QStringLiteral("Ten-minute averages")));
    // Both series are shown at first, so triggering switches one off, and the other must not
    // change with it.
    Action(QStringLiteral("Readings"))->trigger();
    QVERIFY(!options.readings);
    QVERIFY(options.averages);
    Action(QStringLiteral("Ten-minute averages"))->trigger();
    QVERIFY(!options.averages);
}

void ChartWindowTest::statusCountsEveryReadingOfALongLog()
{
    // More readings than a view reads in full: the whole log is drawn from
    // the blocks' points, which are not the readings.
    const size_t readings = TimelineFill::MostReadings + 80'000;
    // Values run from 15 to 21 over and over.
    const std::string text =
        LogBuilder().Readings(readings, [](size_t i) { return 15 + static_cast<int>(i % 7); }).Text();
    const QString longLog = directory_.filePath(QStringLiteral("long.txt"));
    QFile file(longLog);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    QSignalSpy shown(window_.get(), &ChartWindow::LogShown);
    // The same window changes from the fixture log to the long one.
    window_->OpenLog(longLog);
    QVERIFY(shown.wait(20000));
    // The series holds fewer points than the log has readings, so a status that took the series'
    // size would show too small a number.
    QVERIFY(window_->Follower()->Log()->ReadingSeries().Size() < readings);

    // Written with the window's locale, so the digits are grouped just as the status bar groups
    // them.
    const QString count = window_->locale().toString(qulonglong{readings}) + QStringLiteral(" readings");
    const auto labels = window_->statusBar()->findChildren<QLabel*>();
    const bool told =
        std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) { return label->text().contains(count); });
    QVERIFY2(told, qPrintable(count));
}

// Creates the QApplication that the widgets need before the first test runs.
QTEST_MAIN(ChartWindowTest)
#include "tst_ChartWindow.moc"
