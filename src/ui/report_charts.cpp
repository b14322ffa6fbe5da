#include "ui/report_charts.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

namespace {

// Steps are named on the time axis at most this often, so their labels never overlap.
constexpr qsizetype maximumStepLabels = 12;
// With more steps than this, the labels of a bar chart's steps stand upright.
constexpr qsizetype uprightLabelsFrom = 13;

// A chart positions its points by real numbers; the figures stay in cents in the table, and
// only the drawing sees dollars.
qreal chartDollars(std::int64_t cents) {
    return static_cast<qreal>(cents) / 100;
}

QChart* newChart() {
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

QChart* emptyChart() {
    QChart* chart = newChart();
    chart->setTitle(QStringLiteral("No rows in this period"));
    return chart;
}

QValueAxis* moneyAxis(const QString& title) {
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

QStringList stepLabels(const std::vector<std::string>& steps) {
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(steps.size()));
    for (const auto& step : steps) {
        labels.append(QString::fromStdString(step));
    }
    return labels;
}

} // namespace

QChart* makeBalanceChart(const BalanceSeries& series, ReportGrain grain) {
    if (series.points.empty()) {
        return emptyChart();
    }
    QChart* chart = newChart();
    auto* line = new QLineSeries(chart);
    line->setName(QStringLiteral("Balance"));
    // Step i is drawn at x = i, so that every step takes the same width whatever its days.
    for (std::size_t index = 0; index < series.points.size(); ++index) {
        line->append(static_cast<qreal>(index), chartDollars(series.points[index].balance));
    }
    const auto count = static_cast<qsizetype>(series.points.size());
    line->setPointsVisible(count <= 60);
    chart->addSeries(line);

    auto* steps = new QCategoryAxis();
    steps->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    steps->setStartValue(-0.5);
    const qsizetype every = (count + maximumStepLabels - 1) / maximumStepLabels;
    for (qsizetype index = 0; index < count; index += every) {
        steps->append(QString::fromStdString(series.points[static_cast<std::size_t>(index)].step),
                      static_cast<qreal>(index));
    }
    // A single step still gets some width to stand in.
    steps->setRange(-0.5, static_cast<qreal>(count) - 0.5);
    steps->setTitleText(grain == ReportGrain::month ? QStringLiteral("Month")
                                                    : QStringLiteral("Year"));
    chart->addAxis(steps, Qt::AlignBottom);
    line->attachAxis(steps);
    QValueAxis* values = moneyAxis(QStringLiteral("Balance ($)"));
    chart->addAxis(values, Qt::AlignLeft);
    line->attachAxis(values);
    const auto [lowest, highest] = std::minmax_element(
        series.points.begin(), series.points.end(),
        [](const BalancePoint& a, const BalancePoint& b) { return a.balance < b.balance; });
    // A balance that never moves still needs a range for its flat line to stand in.
    const qreal low = chartDollars(lowest->balance);
    const qreal high = chartDollars(highest->balance);
    values->setRange(low == high ? low - 1 : low, low == high ? high + 1 : high);
    values->applyNiceNumbers();
    chart->legend()->hide();
    return chart;
}

QChart* makeCategoryChart(const CategoryBreakdown& breakdown, const QString& valueTitle) {
    if (breakdown.categories.empty() || breakdown.steps.empty()) {
        return emptyChart();
    }
    QChart* chart = newChart();
    auto* bars = new QStackedBarSeries(chart);
    for (std::size_t category = 0; category < breakdown.categories.size(); ++category) {
        auto* set = new QBarSet(QString::fromStdString(breakdown.categories[category]), bars);
        QList<qreal> values;
        values.reserve(static_cast<qsizetype>(breakdown.steps.size()));
        for (const std::int64_t amount : breakdown.amounts[category]) {
            values.append(chartDollars(amount));
        }
        set->append(values);
        bars->append(set);
    }
    chart->addSeries(bars);

    auto* steps = new QBarCategoryAxis();
    steps->append(stepLabels(breakdown.steps));
    if (steps->count() >= uprightLabelsFrom) {
        steps->setLabelsAngle(-90);
    }
    chart->addAxis(steps, Qt::AlignBottom);
    bars->attachAxis(steps);
    QValueAxis* values = moneyAxis(valueTitle);
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
    values->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChart* makePayeeChart(const std::vector<PayeeTotal>& payees) {
    if (payees.empty()) {
        return emptyChart();
    }
    QChart* chart = newChart();
    auto* bars = new QHorizontalBarSeries(chart);
    auto* set = new QBarSet(QStringLiteral("Spent"), bars);
    QStringList names;
    // The axis lists its first category at the bottom: the payee paid most goes last, on top.
    for (auto payee = payees.rbegin(); payee != payees.rend(); ++payee) {
        set->append(chartDollars(payee->spent));
        names.append(QString::fromStdString(payee->payee));
    }
    bars->append(set);
    chart->addSeries(bars);

    auto* axis = new QBarCategoryAxis();
    axis->append(names);
    chart->addAxis(axis, Qt::AlignLeft);
    bars->attachAxis(axis);
    QValueAxis* values = moneyAxis(QStringLiteral("Spent ($)"));
    chart->addAxis(values, Qt::AlignBottom);
    bars->attachAxis(values);
    values->applyNiceNumbers();
    chart->legend()->hide();
    return chart;
}
