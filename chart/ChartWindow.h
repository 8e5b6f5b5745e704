#pragma once

#include "ChartLogFollower.h"
#include "DateArgument.h"
#include "LocalClock.h"

#include <QMainWindow>
#include <QThread>

#include <array>
#include <memory>
#include <optional>

class ChartWidget;
class QAction;
class QLabel;
class QLineEdit;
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

    explicit ChartWindow(LocalClock clock = LocalClock(), QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Reads the log in the background and follows it from then on; from and
    // to choose the first view.
    void OpenLog(const QString& fileName, std::optional<DateArgument> from = std::nullopt,
                 std::optional<DateArgument> to = std::nullopt);

    ChartWidget* Chart() const { return chart_; }
    StatisticsPanel* Statistics() const { return statistics_; }
    ChartLogFollower* Follower() const { return follower_.get(); }
    // True once the log asked for last is shown.
    bool Loaded() const { return loader_ == nullptr && follower_ != nullptr; }

signals:
    void LogShown();

private:
    void BuildActions();
    void BuildToolBar();
    void Connect();
    void Adopt(LoadedLog loaded, std::optional<DateArgument> from, std::optional<DateArgument> to);
    void ShowWhole();
    void ShowLast(double seconds);
    void ThresholdsEdited();
    void SeriesToggled();
    void OpenAsked();
    void ExportAsked();
    void UpdateStatus();
    void UpdateStatistics();

    LocalClock clock_;
    ChartWidget* chart_;
    StatisticsPanel* statistics_;
    std::unique_ptr<ChartLogFollower> follower_;
    std::unique_ptr<QThread> loader_;
    std::shared_ptr<LoadedLog> loading_;
    QLabel* status_;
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
