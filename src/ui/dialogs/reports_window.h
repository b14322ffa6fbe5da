// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "ui/report_figures.h"

#include <QDialog>
#include <array>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QTabWidget;
class ReportView;

// The reports: one tab per report, each a chart with the table of its figures beside it, for one
// account or all of them over a chosen period, by month or by year. The window reads nothing
// itself: every change of a choice asks for the figures, and whoever reads them hands them back.
// The shown report is copied as text or saved as a PNG picture.
class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    ReportsWindow(QWidget* parent, const std::vector<Account>& accounts,
                  const std::optional<std::string>& selectedAccountId,
                  std::chrono::year_month_day today);

    // What the choices ask for now.
    ReportRequest request() const;
    // Asks for the figures of the present choices.
    void requestReport();
    // Shows figures read for `request`; figures of choices changed since are dropped, since the
    // figures of the new choices follow.
    void showFigures(const ReportRequest& request, const ReportFigures& figures);
    void showReadFailure(const ReportRequest& request, const QString& error);

signals:
    void reportRequested(const ReportRequest& request);

private:
    void presetChosen();
    void datesEdited();
    ReportView* shownView() const;
    void copyReport();
    QCoro::Task<> saveChartImage();
    void setStatus(const QString& text);

    std::chrono::year_month_day today;
    QTabWidget* tabs;
    std::array<ReportView*, std::size(reportKinds)> views{};
    QComboBox* accountBox;
    QComboBox* periodBox;
    QDateEdit* fromDate;
    QDateEdit* toDate;
    QComboBox* grainBox;
    QLabel* statusLabel;
};
