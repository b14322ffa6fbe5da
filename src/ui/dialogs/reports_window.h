// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "rules/display_formats.h"
#include "rules/report_periods.h"
#include "ui/report_figures.h"

#include <QDialog>
#include <array>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QComboBox;
class QPixmap;
class QDateEdit;
class QLabel;
class QTabWidget;
class ReportView;

// The reports: one tab per report, each a chart with the table of its figures beside it, for one
// account or all of them over a chosen period, by day, week, month or year, in the user's money
// and date formats. The window reads nothing itself: every change of a choice asks for the
// figures, and whoever reads them hands them back. The shown report is copied as text or saved as
// a PNG picture with its title.
class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        std::vector<Account> accounts;
        std::optional<std::string> selectedAccountId;
        std::chrono::year_month_day today;
        DisplayFormats formats;
    };

    // Opens on the last 12 months by month, waiting for its first figures.
    ReportsWindow(QWidget* parent, Setup setup);

    // Chooses the period and grain that fit the first and last dates of the rows (both none
    // without rows), unless the user changed a choice since the window opened, and asks for the
    // figures. From then on all dates get the grain of the rows' span.
    void fitToRows(const ReportPeriod& dates);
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
    // Sets the dates of the chosen period, and the grain that fits them.
    void presetChosen();
    void datesEdited();
    ReportView* shownView() const;
    void copyReport();
    QCoro::Task<> saveChartImage();
    void setStatus(const QString& text);

    std::chrono::year_month_day today;
    DisplayFormats formats;
    std::optional<ReportPeriod> rowDates;
    ReportRequest openingRequest;
    QTabWidget* tabs;
    std::array<ReportView*, std::size(reportKinds)> views{};
    QComboBox* accountBox;
    QComboBox* periodBox;
    QDateEdit* fromDate;
    QDateEdit* toDate;
    QComboBox* grainBox;
    QLabel* statusLabel;
};
