// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/report_figures.h"

#include "services/store/local_db_service.h"

// Names each report and turns a request into its figures. The store supplies sums for the
// request's scope, and a rule function then shapes them into the ReportFigures alternative that
// fits the kind. In both switches the payees kind breaks out to the return below, so each path
// ends in a value.
std::string_view reportName(ReportKind kind) {
    switch (kind) {
    case ReportKind::balance:
        return "Balance over time";
    case ReportKind::spending:
        return "Spending by category";
    case ReportKind::income:
        return "Income by category";
    case ReportKind::payees:
        break;
    }
    return "Top payees";
}

ReportFigures readReportFigures(const ReportRequest& request) {
    const ReportScope& scope = request.scope;
    switch (request.kind) {
    case ReportKind::balance:
        return balanceSeries(LocalDbService::getBalanceChanges(scope), scope.period, scope.grain);
    case ReportKind::spending:
    case ReportKind::income: {
        // Both kinds share this path; the flow must reach the query and the breakdown alike.
        const CategoryFlow flow =
            request.kind == ReportKind::spending ? CategoryFlow::spending : CategoryFlow::income;
        return categoryBreakdown(LocalDbService::getCategoryTotals(scope, flow), flow, scope.period,
                                 scope.grain, chartCategoryCount);
    }
    case ReportKind::payees:
        break;
    }
    return topPayees(LocalDbService::getPayeeTotals(scope), topPayeeCount);
}
