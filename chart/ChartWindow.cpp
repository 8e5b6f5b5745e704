/*
 * Ties the chart, the statistics panel and the status bar to one followed log. OpenLog reads the
 * log on a background thread, and Adopt hands the result to follower_, whose signals then drive
 * the chart and the texts. Actions change the chart's view or options and end in
 * ChartWidget::ViewChanged; the ViewMoved it emits makes the follower focus on the new span and
 * refreshes the statistics. loading_ identifies the load asked for last, so that results queued by
 * an earlier one are dropped.
 */
#include "ChartWindow.h"

#include "ChartExporter.h"
#include "ChartWidget.h"
#include "LoaderPriority.h"
#include "StatisticsPanel.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

#include <exception>
#include <limits>

namespace {

constexpr int ThresholdFieldWidth = 64;
constexpr int PanelWidth = 220;
// Room for the tool bar's buttons and fields in one row.
constexpr QSize InitialSize(1020, 640);
// The progress bar counts in thousandths of the log.
constexpr int ProgressSteps = 1000;
constexpr int ProgressWidth = 160;

QString ShortName(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

}  // namespace

ChartWindow::ChartWindow(LocalClock clock, QString cacheFolder, QWidget* parent)
    : QMainWindow(parent),
      clock_(std::move(clock)),
      cacheFolder_(std::move(cacheFolder)),
      chart_(new ChartWidget(clock_)),
      statistics_(new StatisticsPanel(clock_)),
      status_(new QLabel),
      progress_(new QProgressBar)
{
    setWindowTitle(QStringLiteral("tervalo-chart"));
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_, 1);
    statistics_->setFixedWidth(PanelWidth);
    layout->addWidget(statistics_);
    // The central widget takes over its layout's children, and the window deletes it, so chart_
    // and statistics_ stay plain pointers.
    setCentralWidget(central);
    statusBar()->addWidget(status_, 1);
    progress_->setRange(0, ProgressSteps);
    progress_->setFixedWidth(ProgressWidth);
    progress_->setVisible(false);
    statusBar()->addPermanentWidget(progress_);
    // The order matters: the tool bar reuses the actions, and Connect needs both the actions and
    // the threshold fields to exist.
    BuildActions();
    BuildToolBar();
    Connect();
    UpdateStatus();
    resize(InitialSize);
}

ChartWindow::~ChartWindow()
{
    // A QThread must not be destroyed while it runs, so closing the window during a long read
    // waits until that read ends.
    if (loader_) {
        loader_->wait();
    }
}

void ChartWindow::BuildActions()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    open_ = file->addAction(QStringLiteral("&Open…"));
    open_->setShortcut(QKeySequence::Open);
    export_ = file->addAction(QStringLiteral("&Export view…"));
    export_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    quit_ = file->addAction(QStringLiteral("&Quit"));
    quit_->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    whole_ = view->addAction(QStringLiteral("Whole log"));
    whole_->setShortcuts({QKeySequence(Qt::Key_Home), QKeySequence(Qt::Key_A)});
    lastDay_ = view->addAction(QStringLiteral("Last day"));
    lastDay_->setShortcut(QKeySequence(Qt::Key_D));
    lastWeek_ = view->addAction(QStringLiteral("Last week"));
    lastWeek_->setShortcut(QKeySequence(Qt::Key_W));
    view->addSeparator();
    zoomIn_ = view->addAction(QStringLiteral("Zoom in"));
    // On many keyboards plus is the shifted equals key, so the bare equals key zooms in too.
    zoomIn_->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    zoomOut_ = view->addAction(QStringLiteral("Zoom out"));
    zoomOut_->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    panEarlier_ = view->addAction(QStringLiteral("Earlier"));
    panEarlier_->setShortcut(QKeySequence(Qt::Key_Left));
    panLater_ = view->addAction(QStringLiteral("Later"));
    panLater_->setShortcut(QKeySequence(Qt::Key_Right));
    view->addSeparator();
    readings_ = view->addAction(QStringLiteral("Readings"));
    readings_->setCheckable(true);
    // Set before Connect, so no toggled signal reaches the chart yet: the defaults in ChartOptions
    // have to agree with these check marks until the first toggle.
    readings_->setChecked(true);
    readings_->setShortcut(QKeySequence(Qt::Key_R));
    averages_ = view->addAction(QStringLiteral("Ten-minute averages"));
    averages_->setCheckable(true);
    averages_->setChecked(true);
    averages_->setShortcut(QKeySequence(Qt::Key_T));
    // The window holds these actions itself, so their keys do not depend on the menu or the tool
    // bar being shown. A threshold field with the focus still takes typed characters first.
    for (QAction* action :
         {whole_, lastDay_, lastWeek_, zoomIn_, zoomOut_, panEarlier_, panLater_, readings_, averages_}) {
        addAction(action);
    }
}

void ChartWindow::BuildToolBar()
{
    QToolBar* tools = addToolBar(QStringLiteral("View"));
    tools->setMovable(false);
    tools->addAction(whole_);
    tools->addAction(lastDay_);
    tools->addAction(lastWeek_);
    tools->addSeparator();
    tools->addAction(readings_);
    tools->addAction(averages_);
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Thresholds: ")));
    for (size_t i = 0; i < thresholds_.size(); ++i) {
        thresholds_[i] = new QLineEdit;
        // Names count from one: threshold1 and threshold2.
        thresholds_[i]->setObjectName(QStringLiteral("threshold%1").arg(i + 1));
        thresholds_[i]->setPlaceholderText(QStringLiteral("°C"));
        thresholds_[i]->setFixedWidth(ThresholdFieldWidth);
        thresholds_[i]->setClearButtonEnabled(true);
        thresholds_[i]->setToolTip(
            QStringLiteral("Threshold %1: a temperature to draw a line at; empty for none").arg(i + 1));
        tools->addWidget(thresholds_[i]);
    }
    tools->addSeparator();
    tools->addAction(export_);
}

void ChartWindow::Connect()
{
    connect(open_, &QAction::triggered, this, &ChartWindow::OpenAsked);
    connect(export_, &QAction::triggered, this, &ChartWindow::ExportAsked);
    connect(quit_, &QAction::triggered, this, &QWidget::close);
    connect(whole_, &QAction::triggered, this, &ChartWindow::ShowWhole);
    connect(lastDay_, &QAction::triggered, this, [this] { ShowLast(Viewport::OneDay); });
    connect(lastWeek_, &QAction::triggered, this, [this] { ShowLast(Viewport::Week); });
    // The anchor 0.5 is the middle of the plot, so the keys zoom about the centre where the wheel
    // zooms about the pointer. Zooming out uses the inverse factor, 1 / 0.5 = 2.
    connect(zoomIn_, &QAction::triggered, this, [this] {
        chart_->View().ZoomAt(KeyZoom, 0.5);
        chart_->ViewChanged();
    });
    connect(zoomOut_, &QAction::triggered, this, [this] {
        chart_->View().ZoomAt(1 / KeyZoom, 0.5);
        chart_->ViewChanged();
    });
    // A quarter of the present span per press: a view of 24 hours moves by 6 hours, and a closer
    // view by less.
    connect(panEarlier_, &QAction::triggered, this, [this] {
        chart_->View().Pan(-ArrowPan * chart_->View().Time().Length());
        chart_->ViewChanged();
    });
    connect(panLater_, &QAction::triggered, this, [this] {
        chart_->View().Pan(ArrowPan * chart_->View().Time().Length());
        chart_->ViewChanged();
    });
    // toggled also fires when code changes the check mark, not just on a click, so the chart
    // follows either way.
    connect(readings_, &QAction::toggled, this, &ChartWindow::SeriesToggled);
    connect(averages_, &QAction::toggled, this, &ChartWindow::SeriesToggled);
    for (QLineEdit* field : thresholds_) {
        connect(field, &QLineEdit::textChanged, this, &ChartWindow::ThresholdsEdited);
    }
    // The view can also move while a log is still loading; the follower then has no log to fill,
    // and only the statistics are refreshed.
    connect(chart_, &ChartWidget::ViewMoved, this, [this] {
        // The log is filled for the new view before it is drawn.
        if (follower_ && follower_->Log()) {
            follower_->Focus(chart_->View().Time());
        }
        UpdateStatistics();
    });
}

// Replaces the present log. An earlier load is waited for, not cancelled, so this call blocks
// until that read is over.
void ChartWindow::OpenLog(const QString& fileName, std::optional<DateArgument> from, std::optional<DateArgument> to)
{
    if (loader_) {
        loader_->wait();
        loader_.reset();
    }
    // The follower goes first, so the ViewMoved that SetLog emits finds none and the statistics
    // panel is emptied.
    follower_.reset();
    chart_->SetLog(nullptr);
    setWindowTitle(QStringLiteral("%1 — tervalo-chart").arg(ShortName(fileName)));
    status_->setText(QStringLiteral("Reading %1…").arg(fileName));

    // The log is read beside the window's own start; the window takes it
    // over when it is done, and shows how far a long first read has come.
    auto loading = std::make_shared<LoadedSummary>();
    // The shared pointer is also the mark of this request. If A is opened and then B, a finished
    // signal or progress report of A still in the queue carries A's pointer, no longer equals
    // loading_ and is ignored.
    loading_ = loading;
    QPointer<ChartWindow> window(this);
    // The report is queued to the window's thread, because widgets may be touched only there.
    const auto progress = [window, loading](uint64_t done, uint64_t total) {
        QMetaObject::invokeMethod(
            window.data(),
            [window, loading, done, total] {
                if (window && loading == window->loading_) {
                    window->ShowProgress(done, total);
                }
            },
            Qt::QueuedConnection);
    };
    // The thread works on copies of the name, clock and folder and writes only to *loading, which
    // the window leaves alone until finished arrives. No lock is needed as long as that holds.
    loader_.reset(QThread::create([loading, fileName, clock = clock_, folder = cacheFolder_, progress]() {
        // Below the window's own thread, so that on a busy machine the window
        // comes up and answers first.
        LoaderPriority::LowerThisThread();
        try {
            *loading = SummaryLogFollower::Load(fileName, clock, folder, progress);
        } catch (const std::exception& exception) {
            // An exception must not leave the thread's function, as that would end the program. It
            // becomes a result without a log, carrying the error's text, which Adopt can handle.
            loading->log.reset();
            loading->opened.error = QString::fromLocal8Bit(exception.what());
        }
    }));
    // Made before the read is done, so that the file's name is known meanwhile; the data comes
    // with Adopt.
    follower_ = std::make_unique<SummaryLogFollower>(fileName, clock_, cacheFolder_);
    // Connected before start(), so that even a very short read cannot finish unnoticed. With this
    // as context, the handler runs on the window's thread.
    connect(loader_.get(), &QThread::finished, this, [this, loading, from, to] {
        if (loading != loading_) {
            return;  // another log was asked for meanwhile
        }
        // Cleared before Adopt, which emits LogShown: a listener that asks Loaded() then gets
        // true.
        loader_.reset();
        progress_->setVisible(false);
        Adopt(std::move(*loading), from, to);
    });
    loader_->start();
}

void ChartWindow::ShowProgress(uint64_t done, uint64_t total)
{
    if (total == 0) {
        return;
    }
    // Multiplying before dividing keeps the fraction: 3,000,000 of 12,000,000 gives 250 steps. The
    // bar appears with the first report, so a load that sends none does not show it.
    progress_->setValue(static_cast<int>(done * ProgressSteps / total));
    progress_->setVisible(true);
}

// Runs once for each load that is not superseded. The connections belong to the follower made in
// OpenLog and vanish with it, so they do not pile up from log to log.
void ChartWindow::Adopt(LoadedSummary loaded, std::optional<DateArgument> from, std::optional<DateArgument> to)
{
    // After a failed load an empty log takes the place, so the follower and the chart have one to
    // work with.
    if (!loaded.log) {
        loaded.log = std::make_unique<ChartLog>(clock_);
    }
    follower_->Adopt(std::move(loaded));
    connect(follower_.get(), &SummaryLogFollower::Grew, this, [this] {
        chart_->LogGrew();
        UpdateStatus();
    });
    // The log may be another object now, so the chart gets the pointer again, which also resets
    // its view to the whole log.
    connect(follower_.get(), &SummaryLogFollower::Reloaded, this, [this] {
        chart_->SetLog(follower_->Log());
        UpdateStatus();
    });
    // A plain update() rather than ViewChanged(): ViewMoved would call Focus again in answer to
    // the refill it has just caused.
    connect(follower_.get(), &SummaryLogFollower::Refilled, this, [this] {
        chart_->update();
        UpdateStatistics();
    });
    connect(follower_.get(), &SummaryLogFollower::ErrorChanged, this, &ChartWindow::UpdateStatus);
    chart_->SetLog(follower_->Log());
    const ChartLog* log = follower_->Log();
    // The chart counts seconds from log->Base(): with a base of 1,700,000,000, the instant
    // 1,700,003,600 becomes 3600. A side that was not given takes the log's own edge, and an empty
    // log has no extent to zoom in.
    if ((from || to) && log->Extent()) {
        const int64_t least = std::numeric_limits<int64_t>::min();
        const double begin =
            from ? static_cast<double>(clock_.Instant(from->localSeconds, least) - log->Base()) : log->Extent()->begin;
        const double end =
            to ? static_cast<double>(clock_.Instant(to->EndSeconds(), least) - log->Base()) : log->Extent()->end;
        chart_->View().ZoomTo({begin, end}, std::nullopt);
        chart_->ViewChanged();
    }
    UpdateStatus();
    emit LogShown();
}

void ChartWindow::ShowWhole()
{
    chart_->View().ShowWhole();
    chart_->ViewChanged();
}

void ChartWindow::ShowLast(double seconds)
{
    chart_->View().ShowLast(seconds);
    chart_->ViewChanged();
}

// Runs on every keystroke, so half-typed text is normal: a field that does not parse draws no line
// and turns red, while an empty one just draws no line. The options start as a copy of the
// chart's, which keeps the series settings.
void ChartWindow::ThresholdsEdited()
{
    ChartOptions options = chart_->Options();
    for (size_t i = 0; i < thresholds_.size(); ++i) {
        const QString text = thresholds_[i]->text().trimmed();
        bool ok = false;
        double value = locale().toDouble(text, &ok);
        if (!ok) {
            value = text.toDouble(&ok);  // a point where the locale has a comma
        }
        options.thresholds[i] = ok ? std::optional<double>(value) : std::nullopt;
        thresholds_[i]->setStyleSheet(ok || text.isEmpty() ? QString() : QStringLiteral("color: #b01010"));
    }
    chart_->SetOptions(options);
}

void ChartWindow::SeriesToggled()
{
    ChartOptions options = chart_->Options();
    options.readings = readings_->isChecked();
    options.averages = averages_->isChecked();
    chart_->SetOptions(options);
}

void ChartWindow::OpenAsked()
{
    // The dialog starts in the present log's folder. Cancelling it returns an empty name and
    // leaves that log shown.
    const QString start = follower_ ? QFileInfo(follower_->FileName()).absolutePath() : QString();
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Open log"), start,
                                                          QStringLiteral("Logs (*.txt);;All files (*)"));
    if (!fileName.isEmpty()) {
        OpenLog(fileName);
    }
}

void ChartWindow::ExportAsked()
{
    // The chart has no painter before the first log and during a load. Once it has one, follower_
    // is set too, which the title below relies on.
    if (!chart_->Painter()) {
        return;
    }
    QString selected;
    const QString fileName =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export view"), QString(),
                                     QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &selected);
    if (fileName.isEmpty()) {
        return;
    }
    QString target = fileName;
    // A name whose format is recognised stays as typed, whatever filter is selected. Otherwise the
    // filter decides: "view" under the SVG filter becomes "view.svg".
    if (!ChartExporter::FormatOf(target)) {
        target += selected.contains(QLatin1String("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    }
    ChartOptions options = chart_->Options();
    // Only this copy of the options gets the title, so the chart on screen is unchanged.
    options.title = ShortName(follower_->FileName());
    std::optional<QString> error;
    try {
        error = ChartExporter::Export(target, chart_->size(), *chart_->Painter(), chart_->View(), options);
    } catch (const std::exception& exception) {
        error = QString::fromLocal8Bit(exception.what());
    }
    if (error) {
        QMessageBox::warning(this, QStringLiteral("Export view"), *error);
    }
}

void ChartWindow::UpdateStatus()
{
    // Only the constructor's call finds no follower; the panel has already emptied itself by then.
    if (!follower_) {
        status_->setText(QStringLiteral("No log"));
        return;
    }
    const ChartLog* log = follower_->Log();
    QStringList parts;
    parts << follower_->FileName();
    if (log) {
        parts << QStringLiteral("%1 readings").arg(locale().toString(qulonglong{follower_->ReadingCount()}));
        if (log->Problem()) {
            parts << QStringLiteral("stopped at line %1: %2")
                         .arg(log->Problem()->line)
                         .arg(QString::fromStdString(log->Problem()->reason));
        }
    }
    if (follower_->Error()) {
        parts << *follower_->Error();
    }
    status_->setText(parts.join(QStringLiteral(" · ")));
    UpdateStatistics();
}

void ChartWindow::UpdateStatistics()
{
    const TimeSpan span = chart_->View().Time();
    // Without figures from the follower, the panel works out the readings' statistics from the log
    // itself.
    statistics_->Show(follower_ ? follower_->Log() : nullptr, span,
                      follower_ ? follower_->ReadingStatistics(span) : std::nullopt);
}
