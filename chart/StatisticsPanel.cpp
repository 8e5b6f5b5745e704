/*
 * Shows the visible span and, for the readings and the averages, their count, minimum, maximum and
 * mean. The constructor builds each value label through AddRow, which names it so that Text can
 * find it again. Show rewrites all the labels on each call, so nothing of an earlier log or span
 * remains.
 */
#include "StatisticsPanel.h"

#include "ChartPainter.h"
#include "SpanStatistics.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString NothingShown = QStringLiteral("–");
constexpr int MeanDecimals = 1;

QLabel* Heading(const QString& text, const QColor& color)
{
    // The text goes into rich text as it is, so it must not contain markup characters. The square
    // takes the series' colour and serves as the chart's legend.
    auto* label = new QLabel(QStringLiteral("<b><span style=\"color:%1\">■</span> %2</b>").arg(color.name(), text));
    label->setTextFormat(Qt::RichText);
    return label;
}

}  // namespace

StatisticsPanel::StatisticsPanel(LocalClock clock, QWidget* parent) : QWidget(parent), clock_(std::move(clock))
{
    auto* layout = new QVBoxLayout(this);
    auto* shown = new QFormLayout;
    layout->addWidget(new QLabel(QStringLiteral("<b>Shown</b>")));
    from_ = AddRow(shown, QStringLiteral("From"), QStringLiteral("from"));
    to_ = AddRow(shown, QStringLiteral("To"), QStringLiteral("to"));
    layout->addLayout(shown);
    layout->addSpacing(12);

    layout->addWidget(Heading(QStringLiteral("Readings"), ChartPainter::ReadingsColor()));
    auto* readings = new QFormLayout;
    readingsMinimum_ = AddRow(readings, QStringLiteral("Minimum"), QStringLiteral("readings minimum"));
    readingsMaximum_ = AddRow(readings, QStringLiteral("Maximum"), QStringLiteral("readings maximum"));
    readingsMean_ = AddRow(readings, QStringLiteral("Mean"), QStringLiteral("readings mean"));
    readingsCount_ = AddRow(readings, QStringLiteral("Readings"), QStringLiteral("readings count"));
    layout->addLayout(readings);
    layout->addSpacing(12);

    layout->addWidget(Heading(QStringLiteral("Ten-minute averages"), ChartPainter::AveragesColor()));
    auto* averages = new QFormLayout;
    averagesMinimum_ = AddRow(averages, QStringLiteral("Minimum"), QStringLiteral("averages minimum"));
    averagesMaximum_ = AddRow(averages, QStringLiteral("Maximum"), QStringLiteral("averages maximum"));
    averagesMean_ = AddRow(averages, QStringLiteral("Mean"), QStringLiteral("averages mean"));
    averagesCount_ = AddRow(averages, QStringLiteral("Windows"), QStringLiteral("averages count"));
    layout->addLayout(averages);
    layout->addStretch(1);
    // Has to come last, since Show writes to all ten labels.
    Show(nullptr, {});
}

QLabel* StatisticsPanel::AddRow(QFormLayout* form, const QString& title, const QString& name)
{
    auto* value = new QLabel(NothingShown);
    // The object name is the key that Text searches by, so it must be unique within the panel.
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(title + QLatin1Char(':'), value);
    return value;
}

QString StatisticsPanel::Text(const QString& name) const
{
    const auto* label = findChild<QLabel*>(name);
    // An unknown name gives an empty string, whereas a known figure without a value gives the
    // dash.
    return label ? label->text() : QString();
}

void StatisticsPanel::Show(const LogTimeline* log, TimeSpan span, std::optional<SpanStatistics> readings)
{
    const QLocale locale = this->locale();
    const auto degrees = [&locale](double value, int decimals) {
        return locale.toString(value, 'f', decimals) + QStringLiteral(" °C");
    };
    // Without values in the span the count still reads 0, but the other three show the dash, since
    // there is no minimum, maximum or mean to give.
    const auto fill = [&](const SpanStatistics& statistics, QLabel* count, QLabel* minimum, QLabel* maximum,
                          QLabel* mean, int extremeDecimals) {
        count->setText(locale.toString(static_cast<qulonglong>(statistics.count)));
        const bool any = statistics.count > 0;
        minimum->setText(any ? degrees(statistics.minimum, extremeDecimals) : NothingShown);
        maximum->setText(any ? degrees(statistics.maximum, extremeDecimals) : NothingShown);
        mean->setText(any ? degrees(statistics.mean, MeanDecimals) : NothingShown);
    };
    // A log without readings counts as no log: the averages and the span are blanked as well.
    if (log == nullptr || log->ReadingSeries().Empty()) {
        for (QLabel* label : {from_, to_, readingsCount_, readingsMinimum_, readingsMaximum_, readingsMean_,
                              averagesCount_, averagesMinimum_, averagesMaximum_, averagesMean_}) {
            label->setText(NothingShown);
        }
        return;
    }
    // The span counts seconds from the log's base. floor rounds down on both sides of it: 90.7
    // becomes 90 and -0.5 becomes -1, where a bare cast would give 0.
    const auto local = [&](double seconds) {
        const int64_t instant = log->Base() + static_cast<int64_t>(std::floor(seconds));
        // LocalSeconds has already applied the local offset, so the result is labelled UTC to keep
        // Qt from shifting it a second time.
        return locale.toString(QDateTime::fromSecsSinceEpoch(clock_.LocalSeconds(instant), Qt::UTC),
                               QLocale::ShortFormat);
    };
    from_->setText(local(span.begin));
    to_->setText(local(span.end));
    // Readings are whole degrees; averages carry the report's one decimal.
    fill(readings ? *readings : SpanStatistics::Of(log->ReadingSeries(), span), readingsCount_, readingsMinimum_,
         readingsMaximum_, readingsMean_, 0);
    // The averages are worked out from the log on each call; the figures a caller may pass in
    // cover the readings alone.
    fill(SpanStatistics::Of(log->AverageSeries(), span), averagesCount_, averagesMinimum_, averagesMaximum_,
         averagesMean_, MeanDecimals);
}
