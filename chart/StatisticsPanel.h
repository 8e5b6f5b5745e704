#pragma once

#include "LocalClock.h"
#include "LogTimeline.h"
#include "SpanStatistics.h"
#include "TimeSpan.h"

#include <QWidget>

#include <optional>

class QLabel;

// Beside the chart: the stretch shown, and the minimum, maximum and mean of
// the readings and of the averages within it.
class StatisticsPanel : public QWidget {
    Q_OBJECT

public:
    StatisticsPanel(LocalClock clock, QWidget* parent = nullptr);

    // Nothing shown without a log.
    // readings: the readings' figures when the log does not hold every
    // reading of the span (a long view drawn from a summary's blocks).
    void Show(const LogTimeline* log, TimeSpan span, std::optional<SpanStatistics> readings = std::nullopt);

    // The figures as shown, for tests: "from", "to", then for each series
    // "count", "minimum", "maximum", "mean".
    QString Text(const QString& name) const;

private:
    QLabel* AddRow(class QFormLayout* form, const QString& title, const QString& name);

    LocalClock clock_;
    QLabel* from_;
    QLabel* to_;
    QLabel* readingsCount_;
    QLabel* readingsMinimum_;
    QLabel* readingsMaximum_;
    QLabel* readingsMean_;
    QLabel* averagesCount_;
    QLabel* averagesMinimum_;
    QLabel* averagesMaximum_;
    QLabel* averagesMean_;
};
