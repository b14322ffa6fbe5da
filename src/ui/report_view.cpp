// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/report_view.h"

#include "ui/theme.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <algorithm>

namespace {

// Shows a chart and its table side by side in a splitter and keeps the widths balanced. A new
// report replaces the chart, refills the item model and is then kept as the shown table and title.
// Both a new report and a resize end in fitTable, which sizes the table from its columns, so those
// must be measured first.
constexpr int chartMinimumWidth = 320;
constexpr int tableMinimumWidth = 240;

} // namespace

ReportView::ReportView(QWidget* parent, const QString& name)
    : QSplitter(Qt::Horizontal, parent) {
    chartArea = new QChartView(this);
    chartArea->setObjectName(name + QStringLiteral("Chart"));
    chartArea->setRenderHint(QPainter::Antialiasing);
    chartArea->setMinimumWidth(chartMinimumWidth);
    model = new QStandardItemModel(this);
    tableArea = new QTableView(this);
    tableArea->setObjectName(name + QStringLiteral("Table"));
    tableArea->setModel(model);
    tableArea->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableArea->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableArea->verticalHeader()->hide();
    tableArea->setMinimumWidth(tableMinimumWidth);
    addWidget(chartArea);
    addWidget(tableArea);
    // The chart takes the larger share, now and when the window grows.
    setStretchFactor(0, 3);
    setStretchFactor(1, 2);
    setSizes({600, 400});
    setChildrenCollapsible(false);
}

void ReportView::showReport(QChart* chart, ReportTable shown, std::string shownTitle) {
    // The view gives up its earlier chart without deleting it.
    QChart* earlier = chartArea->chart();
    chartArea->setChart(chart);
    // Deleted only once the view holds the new chart, so it never points at a freed one. The chart
    // passed in must therefore not be the one already shown.
    delete earlier;

    // This drops the header labels along with the rows, so both are set again below.
    model->clear();
    QStringList headers;
    for (const auto& header : shown.headers) {
        headers.append(toQString(header));
    }
    model->setHorizontalHeaderLabels(headers);
    for (const auto& cells : shown.rows) {
        QList<QStandardItem*> items;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            auto* item = new QStandardItem(toQString(cells[column]));
            // A column beyond the end of moneyColumns counts as text and keeps the default
            // alignment.
            if (column < shown.moneyColumns.size() && shown.moneyColumns[column]) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            items.append(item);
        }
        model->appendRow(items);
    }
    tableArea->resizeColumnsToContents();
    // Moved only now, because the loops above still read from it.
    table = std::move(shown);
    title = std::move(shownTitle);
    fitTable();
}

void ReportView::resizeEvent(QResizeEvent* event) {
    // The base class shares out the new width first; fitTable then overrides that split, so a
    // handle position the user dragged lasts until the next resize or report.
    QSplitter::resizeEvent(event);
    fitTable();
}

void ReportView::fitTable() {
    // Room for the vertical scroll bar is kept, so a long table does not cut its last column.
    const int needed = tableArea->horizontalHeader()->length() + 2 * tableArea->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int room = width() - handleWidth();
    // With 700 pixels of room and 500 needed, the table gets 700 - 320 = 380. With 500 of room
    // only 180 would be left, so the inner max raises the upper bound to 240; std::clamp requires
    // that it is not below the lower one.
    const int tableWidth = std::clamp(needed, tableMinimumWidth,
                                      std::max(tableMinimumWidth, room - chartMinimumWidth));
    setSizes({room - tableWidth, tableWidth});
}
