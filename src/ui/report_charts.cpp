// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/report_charts.h"

#include "rules/money_axis.h"
#include "rules/report_periods.h"
#include "ui/theme.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <algorithm>

namespace {

// At most this many steps are named on a time axis.
constexpr qsizetype maximumStepLabels = 12;
// With this many step names or more they stand upright, so that they never overlap.
constexpr qsizetype uprightLabelsFrom = 7;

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

// The money axis from the lowest to the highest amount: round figures in the user's format, each
// with its grid line. A value axis writes its ticks with a number format, which wrote the same
// figure several times along a flat line and knows no currency.
QCategoryAxis* moneyAxis(const QString& title, std::int64_t lowest, std::int64_t highest,
                         const MoneyFormat& money) {
    auto* axis = new QCategoryAxis();
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto ticks = moneyAxisTicks(lowest, highest, money);
    axis->setStartValue(chartDollars(ticks.front().cents));
    for (const auto& tick : ticks) {
        axis->append(toQString(tick.label), chartDollars(tick.cents));
    }
    axis->setRange(chartDollars(ticks.front().cents), chartDollars(ticks.back().cents));
    return axis;
}

QString stepAxisTitle(ReportGrain grain) {
    switch (grain) {
    case ReportGrain::day:
        return QStringLiteral("Day");
    case ReportGrain::week:
        return QStringLiteral("Week from Monday");
    case ReportGrain::month:
        return QStringLiteral("Month");
    case ReportGrain::year:
        break;
    }
    return QStringLiteral("Year");
}

// The time axis under a chart whose step i is drawn at x = i, so that every step takes the same
// width whatever its days: a name at every step, or at every second, third, ... step when there
// are many, standing upright when they are more than a few.
QCategoryAxis* makeStepAxis(const std::vector<std::string>& steps, DateStyle dates) {
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(-0.5);
    const auto count = static_cast<qsizetype>(steps.size());
    const qsizetype every = (count + maximumStepLabels - 1) / maximumStepLabels;
    for (qsizetype index = 0; index < count; index += every) {
        axis->append(toQString(displayedStep(steps[static_cast<std::size_t>(index)], dates)),
                     static_cast<qreal>(index));
    }
    if (axis->count() >= uprightLabelsFrom) {
        axis->setLabelsAngle(-90);
    }
    // A single step still gets some width to stand in.
    axis->setRange(-0.5, static_cast<qreal>(count) - 0.5);
    return axis;
}

} // namespace

QChart* makeBalanceChart(const BalanceSeries& series, ReportGrain grain,
                         const DisplayFormats& formats) {
    if (series.points.empty()) {
        return emptyChart();
    }
    QChart* chart = newChart();
    auto* line = new QLineSeries(chart);
    line->setName(QStringLiteral("Balance"));
    std::vector<std::string> stepNames;
    for (std::size_t index = 0; index < series.points.size(); ++index) {
        line->append(static_cast<qreal>(index), chartDollars(series.points[index].balance));
        stepNames.push_back(series.points[index].step);
    }
    line->setPointsVisible(series.points.size() <= 60);
    chart->addSeries(line);

    QCategoryAxis* steps = makeStepAxis(stepNames, formats.dates);
    steps->setTitleText(stepAxisTitle(grain));
    chart->addAxis(steps, Qt::AlignBottom);
    line->attachAxis(steps);
    const auto [lowest, highest] = std::minmax_element(
        series.points.begin(), series.points.end(),
        [](const BalancePoint& a, const BalancePoint& b) { return a.balance < b.balance; });
    QCategoryAxis* values =
        moneyAxis(QStringLiteral("Balance"), lowest->balance, highest->balance, formats.money);
    chart->addAxis(values, Qt::AlignLeft);
    line->attachAxis(values);
    chart->legend()->hide();
    return chart;
}

QChart* makeCategoryChart(const CategoryBreakdown& breakdown, const QString& valueTitle,
                          const DisplayFormats& formats) {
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

    QCategoryAxis* steps = makeStepAxis(breakdown.steps, formats.dates);
    chart->addAxis(steps, Qt::AlignBottom);
    bars->attachAxis(steps);
    std::int64_t highest = 0;
    for (std::size_t step = 0; step < breakdown.steps.size(); ++step) {
        highest = std::max(highest, breakdown.stepTotal(step));
    }
    QCategoryAxis* values = moneyAxis(valueTitle, 0, highest, formats.money);
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChart* makePayeeChart(const std::vector<PayeeTotal>& payees, const MoneyFormat& money) {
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
    std::int64_t highest = 0;
    for (const auto& payee : payees) {
        highest = std::max(highest, payee.spent);
    }
    QCategoryAxis* values = moneyAxis(QStringLiteral("Spent"), 0, highest, money);
    chart->addAxis(values, Qt::AlignBottom);
    bars->attachAxis(values);
    chart->legend()->hide();
    return chart;
}
