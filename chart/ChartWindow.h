#pragma once

#include "DateArgument.h"
#include "LocalClock.h"
#include "SummaryLogFollower.h"

#include <QMainWindow>
#include <QThread>

#include <array>
#include <memory>
#include <optional>

class ChartWidget;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class StatisticsPanel;

// The chart's window: the chart, the figures of what it shows, the buttons
// for the whole log, the last day and the last week, the series and the two
// thresholds, and the menu for opening a log and exporting the view.
class ChartWindow : public QMainWindow {
    Q_OBJECT

public:
    // Share of the span that one press of an arrow key moves the view.
    static constexpr double ArrowPan = 0.25;
    static constexpr double KeyZoom = 0.5;

    // cacheFolder: where the logs' summaries are kept.
    explicit ChartWindow(LocalClock clock = LocalClock(), QString cacheFolder = BlockSummaryCache::DefaultFolder(),
                         QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Reads the log in the background and follows it from then on; from and
    // to choose the first view.
    void OpenLog(const QString& fileName, std::optional<DateArgument> from = std::nullopt,
                 std::optional<DateArgument> to = std::nullopt);

    ChartWidget* Chart() const { return chart_; }
    StatisticsPanel* Statistics() const { return statistics_; }
    SummaryLogFollower* Follower() const { return follower_.get(); }
    // True once the log asked for last is shown.
    bool Loaded() const { return loader_ == nullptr && follower_ != nullptr; }

signals:
    void LogShown();

private:
    void BuildActions();
    void BuildToolBar();
    void Connect();
    void Adopt(LoadedSummary loaded, std::optional<DateArgument> from, std::optional<DateArgument> to);
    void ShowProgress(uint64_t done, uint64_t total);
    void ShowWhole();
    void ShowLast(double seconds);
    void ThresholdsEdited();
    void SeriesToggled();
    void OpenAsked();
    void ExportAsked();
    void UpdateStatus();
    void UpdateStatistics();

    LocalClock clock_;
    QString cacheFolder_;
    ChartWidget* chart_;
    StatisticsPanel* statistics_;
    std::unique_ptr<SummaryLogFollower> follower_;
    std::unique_ptr<QThread> loader_;
    std::shared_ptr<LoadedSummary> loading_;
    QLabel* status_;
    QProgressBar* progress_;
    std::array<QLineEdit*, 2> thresholds_{};
    QAction* open_ = nullptr;
    QAction* export_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* whole_ = nullptr;
    QAction* lastDay_ = nullptr;
    QAction* lastWeek_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* panEarlier_ = nullptr;
    QAction* panLater_ = nullptr;
    QAction* readings_ = nullptr;
    QAction* averages_ = nullptr;
};
