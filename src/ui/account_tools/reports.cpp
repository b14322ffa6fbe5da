// SPDX-License-Identifier: GPL-3.0-or-later
// The reports window, its figures read on the store thread.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "rules/calendar_date.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/reports_window.h"
#include "ui/flow_launcher.h"
#include "ui/flows/flow_host.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

namespace {

// The read as work for the store thread. A plain function: the work is made outside any
// coroutine frame.
std::function<ReportFigures()> reportWork(ReportRequest request) {
    return [request = std::move(request)] { return readReportFigures(request); };
}

// Reads the figures and hands them to the window, should it still be open.
QCoro::Task<> readAndShowReport(QPointer<ReportsWindow> window, ReportRequest request) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        const ReportFigures figures = co_await onStoreThread(reportWork(request));
        devLog("REPORT: " + std::string(reportName(request.kind)) + " read in " +
               std::to_string(stopwatch.elapsed()) + " ms");
        if (window) {
            window->showFigures(request, figures);
        }
    } catch (const std::exception& error) {
        if (window) {
            window->showReadFailure(request, QString::fromStdString(errorText(error)));
        }
        throw;
    }
}

// Reads the first and last dates of the rows and lets the window choose the period that fits
// them; should that read fail, the window shows its first period as it is.
QCoro::Task<> fitToRowDates(QPointer<ReportsWindow> window, std::optional<std::string> accountId) {
    std::optional<ReportPeriod> dates;
    try {
        dates = co_await onStoreThread(std::bind(&LocalDbService::getRowDates, accountId));
    } catch (const std::exception& error) {
        devLog("REPORT: reading the dates of the rows failed: " + errorText(error));
    }
    if (!window) {
        co_return;
    }
    if (dates) {
        window->fitToRows(*dates);
    } else {
        window->requestReport();
    }
}

} // namespace

QCoro::Task<> showReportsWindow(FlowHost& host, RegisterController& registerController) {
    const auto accounts = registerController.page().accounts().value();
    const std::optional<std::string> selected = registerController.page().selectedAccountId();
    ScopedDialog<ReportsWindow> window(new ReportsWindow(
        host.dialogParent(), {.accounts = accounts ? *accounts : std::vector<Account>{},
                              .selectedAccountId = selected,
                              .today = localToday(),
                              .formats = host.formats()}));
    QObject::connect(window.get(), &ReportsWindow::reportRequested, window.get(),
                     [shown = QPointer(window.get())](const ReportRequest& request) {
                         launchFlow(readAndShowReport(shown, request), "report");
                     });
    launchFlow(fitToRowDates(window.get(), selected), "report dates");
    co_await openAndWait(window.get());
}