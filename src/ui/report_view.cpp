// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/report_view.h"

#include "ui/theme.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

ReportView::ReportView(QWidget* parent, const QString& name)
    : QSplitter(Qt::Horizontal, parent) {
    chartArea = new QChartView(this);
    chartArea->setObjectName(name + QStringLiteral("Chart"));
    chartArea->setRenderHint(QPainter::Antialiasing);
    chartArea->setMinimumWidth(320);
    model = new QStandardItemModel(this);
    tableArea = new QTableView(this);
    tableArea->setObjectName(name + QStringLiteral("Table"));
    tableArea->setModel(model);
    tableArea->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableArea->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableArea->verticalHeader()->hide();
    tableArea->setMinimumWidth(240);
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
    delete earlier;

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
            if (column < shown.moneyColumns.size() && shown.moneyColumns[column]) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            items.append(item);
        }
        model->appendRow(items);
    }
    tableArea->resizeColumnsToContents();
    table = std::move(shown);
    title = std::move(shownTitle);
}
