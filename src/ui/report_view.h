// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/report_tables.h"

#include <QSplitter>
#include <optional>
#include <string>

class QChart;
class QChartView;
class QStandardItemModel;
class QTableView;

// One report on screen: its chart, and beside it the table of the same figures, as wide as its
// columns need while the chart keeps room to be read.
class ReportView : public QSplitter {
    Q_OBJECT
public:
    // `name` prefixes the object names of the chart ("<name>Chart") and the table
    // ("<name>Table").
    ReportView(QWidget* parent, const QString& name);

    // Takes the chart over and lists the table; `title` names what they show.
    void showReport(QChart* chart, ReportTable table, std::string title);
    // The table as last shown; none before the first figures arrive.
    const std::optional<ReportTable>& shownTable() const { return table; }
    // The title of the figures shown, which may be older than the choices above them while new
    // figures are read or after a read failed.
    const std::string& shownTitle() const { return title; }
    QChartView* chartView() const { return chartArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the table the width of its columns, as far as the chart's least width allows.
    void fitTable();

    QChartView* chartArea;
    QTableView* tableArea;
    QStandardItemModel* model;
    std::optional<ReportTable> table;
    std::string title;
};
