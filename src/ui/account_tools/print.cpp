// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the selected register on a printer or into a PDF file.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "rules/calendar_date.h"
#include "rules/register_print.h"
#include "rules/report_periods.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/print_register_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/register_printout.h"
#include "ui/save_folder.h"
#include "ui/theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

// The rows to print with the balance before them, read as work for the store thread.
struct PrintedRows {
    // The balance before the first printed row. The closing balance is worked out from it and the
    // rows.
    std::int64_t openingBalance = 0;
    // Null until a read has filled it, so a failed read has to be ruled out before the rows are
    // touched. Being shared and const, the vector can go to another thread without its rows being
    // copied.
    std::shared_ptr<const std::vector<RegisterTransaction>> rows;
};

// Builds the read without running it. The lambda owns its account id, choice and filter, so it
// depends on nothing in the caller's frame when the store thread gets to it.
std::function<PrintedRows()> printedRowsWork(std::string accountId, PrintChoice choice,
                                             std::optional<TransactionSearchCriteria> filter) {
    return [accountId = std::move(accountId), choice = std::move(choice),
            filter = std::move(filter)] {
        // A date range wins over a filter: this branch never looks at the filter, and the opening
        // balance comes from the same read as the rows.
        if (choice.dates) {
            auto stretch = LocalDbService::getRegisterStretch(accountId, *choice.dates);
            return PrintedRows{
                stretch.openingBalance,
                std::make_shared<const std::vector<RegisterTransaction>>(std::move(stretch.rows))};
        }
        // Without dates, the filter picks the rows, and with no filter either, the account's rows
        // are read without search criteria.
        auto rows = filter ? LocalDbService::searchLocalTransactions(accountId, *filter)
                           : LocalDbService::getLocalTransactions(accountId);
        // Worked out before the return statement below, which moves the rows away.
        const std::int64_t opening = openingBalanceOf(rows, 0);
        return PrintedRows{
            opening, std::make_shared<const std::vector<RegisterTransaction>>(std::move(rows))};
    };
}

// Runs on a pool thread. Its own share of the pointer keeps the printer alive until painting ends,
// whatever becomes of the coroutine that waits for it.
bool printOnPrinter(std::shared_ptr<QPrinter> printer, RegisterPrintout printout) {
    return paintRegisterPrintout(*printer, printout);
}

// The paper chosen in the print dialog, with the margins every printout has.
QPageLayout pageLayoutOf(const PrintRegisterChoice& choice) {
    // The unit belongs to the margins: 12 mm on each side, whatever the paper size.
    return QPageLayout(choice.paperSize, choice.orientation, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

// Runs on a pool thread, so it takes copies and creates the writer there. The result is that of
// the painting.
bool writePdf(QString fileName, RegisterPrintout printout, QPageLayout page) {
    QPdfWriter writer(fileName);
    writer.setTitle(toQString(printout.title));
    writer.setCreator(QStringLiteral("Korrowin"));
    // Dots per inch, which sets the scale for painting: a 12 mm margin is 12 / 25.4 * 300, about
    // 142 dots.
    writer.setResolution(300);
    writer.setPageLayout(page);
    return paintRegisterPrintout(writer, printout);
}

} // namespace

// Goes from the options dialog to the read on the store thread and then to a PDF or a printer.
// Each wait can outlast the window, so self is tested after it and before host or the controller
// is used again.
QCoro::Task<> showPrintDialog(FlowHost& host, RegisterController& registerController,
                              ColumnWidthWeights columnWeights) {
    // A copy, so the print stays with this account even if another one is selected during a wait.
    const std::optional<Account> account = registerController.page().selectedAccount();
    if (!account) {
        host.showTransientMessage(QStringLiteral("Select an account to print its register."));
        co_return;
    }
    // Taken once, so the dialog and the printout show dates the same way.
    const DisplayFormats formats = host.formats();
    std::optional<TransactionSearchCriteria> filter = registerController.page().filter();
    // A filter without conditions counts as none, which gives the dialog a count of 0 and the read
    // no criteria.
    if (filter && filter->isEmpty()) {
        filter.reset();
    }
    const QPointer<RegisterController> self(&registerController);
    ScopedDialog<PrintRegisterDialog> dialog(new PrintRegisterDialog(
        host.dialogParent(), toQString(account->name), filter ? filter->activeFilterCount() : 0,
        *presetPeriod(PeriodPreset::thisMonth, localToday()), formats.dates));
    co_await openAndWait(dialog.get());
    if (!self || !dialog || !dialog->result()) {
        co_return;
    }
    // Copied out because it is needed after further waits, during which the dialog may go away.
    const PrintRegisterChoice choice = *dialog->result();

    // Named, not made inside the awaited expression: GCC 12 destroys such temporaries twice.
    std::optional<TransactionSearchCriteria> rowsFilter;
    // The filter is copied, not moved, since the period line further down still needs its count of
    // conditions.
    if (!choice.rows.dates) {
        rowsFilter = filter;
    }
    auto work = printedRowsWork(account->id, choice.rows, std::move(rowsFilter));
    PrintedRows printed;
    // Carried out of the block so that the message comes after the store work has ended and self
    // has been tested.
    std::optional<std::string> failure;
    {
        const RegisterController::StoreWork storeWork(registerController);
        try {
            printed = co_await onStoreThread(std::move(work));
        } catch (const std::exception& error) {
            devLog(std::string("PRINT: reading the rows failed: ") + error.what());
            failure = errorText(error);
        }
    }
    if (!self) {
        co_return;
    }
    // Has to come before the first use of printed.rows, which is still null after a failed read.
    if (failure) {
        host.showTransientMessage(QStringLiteral("The register could not be read for printing: ") +
                                  toQString(*failure));
        co_return;
    }
    // Only a print without dates stops here. A date range with no rows goes on and is printed with
    // its balances.
    if (!choice.rows.dates && printed.rows->empty()) {
        host.showTransientMessage(QStringLiteral("There are no rows to print."));
        co_return;
    }
    const RegisterPrintout printout{
        .title = printTitle(account->name),
        .periodLine =
            printPeriodLine(choice.rows, filter ? filter->activeFilterCount() : 0, formats.dates),
        .openingBalance = printed.openingBalance,
        .closingBalance = closingBalanceOf(*printed.rows, printed.openingBalance),
        .rows = printed.rows,
        .weights = std::move(columnWeights),
        .formats = formats};
    const auto rowCount = static_cast<qsizetype>(printed.rows->size());

    if (choice.destination == PrintDestination::pdf) {
        ScopedDialog<QFileDialog> saveDialog(
            new QFileDialog(host.dialogParent(), QStringLiteral("Save Register as PDF")));
        saveDialog->setObjectName(QStringLiteral("printPdfFileDialog"));
        saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog->setNameFilter(QStringLiteral("PDF files (*.pdf)"));
        // Added by the dialog to a name typed without a suffix.
        saveDialog->setDefaultSuffix(QStringLiteral("pdf"));
        saveDialog->selectFile(
            suggestedSavePath(toQString(account->name) + QStringLiteral(".pdf")));
        const int result = co_await openAndWait(saveDialog.get());
        if (!self || !saveDialog || result != QDialog::Accepted ||
            saveDialog->selectedFiles().isEmpty()) {
            co_return;
        }
        QString fileName = saveDialog->selectedFiles().constFirst();
        // Covers a name that still comes back bare: "march" becomes "march.pdf", while "march.v2"
        // already has the suffix "v2" and stays as it is.
        if (QFileInfo(fileName).suffix().isEmpty()) {
            fileName += QStringLiteral(".pdf");
        }
        const bool written =
            co_await QtConcurrent::run(writePdf, fileName, printout, pageLayoutOf(choice));
        // The file is written even if the window has closed meanwhile; only the message is
        // dropped.
        if (self) {
            host.showTransientMessage(
                written ? QStringLiteral("Saved %1 rows to %2")
                              .arg(rowCount)
                              .arg(QFileInfo(fileName).fileName())
                        : QStringLiteral("The PDF could not be written to %1").arg(fileName));
        }
        co_return;
    }

    const auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // Set before the print dialog is made, so that it opens with the paper already chosen. The
    // dialog works on this same printer, and what the user changes there applies to the print.
    printer->setPageLayout(pageLayoutOf(choice));
    printer->setDocName(toQString(printout.title));
    // The dialog holds a plain pointer to the printer. Declared after it, the dialog is destroyed
    // first.
    ScopedDialog<QPrintDialog> printDialog(new QPrintDialog(printer.get(), host.dialogParent()));
    printDialog->setObjectName(QStringLiteral("printDialog"));
    const int result = co_await openAndWait(printDialog.get());
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
    // Painting on a pool thread leaves the window responsive. The arguments are copied for the
    // worker.
    const bool printedAll = co_await QtConcurrent::run(printOnPrinter, printer, printout);
    if (self) {
        host.showTransientMessage(printedAll
                                      ? QStringLiteral("Printed %1 rows").arg(rowCount)
                                      : QStringLiteral("The register could not be printed."));
    }
}
