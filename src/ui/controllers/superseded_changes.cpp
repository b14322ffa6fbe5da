// SPDX-License-Identifier: GPL-3.0-or-later
// The list of this computer's changes that newer changes from another computer replaced, and the
// way from it to a row.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "rules/date_style.h"
#include "rules/money_text.h"
#include "services/store/row_summaries.h"
#include "services/store_thread/store_thread.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/sync_runner.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/superseded_changes_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>
#include <algorithm>
#include <functional>

namespace {

// Shows which local changes were replaced and, when the user picks one, leads to its row in the
// register. showSupersededChanges copies the list from the notices, reads the matching row
// summaries on the store thread, joins the two by transaction id into display lines and waits for
// the dialog. The lines follow the order of the summaries, and an entry without a summary gets no
// line.
std::vector<SupersededChangesDialog::Line>
listedLines(const std::vector<SupersededRow>& superseded,
            const std::vector<store::RowSummary>& summaries, const DisplayFormats& formats) {
    std::vector<SupersededChangesDialog::Line> lines;
    for (const auto& summary : summaries) {
        const auto row = std::find_if(superseded.begin(), superseded.end(), [&](const auto& entry) {
            return entry.transactionId == summary.id;
        });
        lines.push_back({.rowId = summary.rowId,
                         .date = toQString(displayedDate(summary.transactionDate, formats.dates)),
                         .account = QString::fromStdString(summary.accountName),
                         .payee = QString::fromStdString(summary.payee),
                         .amount = toQString(formatMoney(summary.amount, formats.money)),
                         .fields = toQString(supersededFieldsText(row->fields))});
    }
    return lines;
}

// Keeps the order of the rows and any duplicates.
std::vector<std::string> transactionIds(const std::vector<SupersededRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        ids.push_back(row.transactionId);
    }
    return ids;
}

} // namespace

QCoro::Task<> SyncRunner::showSupersededChanges() {
    // A copy, because the notices can change during the waits below, and the comparison after the
    // dialog needs the list as it was shown.
    const std::vector<SupersededRow> superseded = runNotices.supersededRows();
    if (superseded.empty()) {
        co_return;
    }
    QPointer<SyncRunner> self(this);
    std::vector<store::RowSummary> summaries;
    try {
        summaries =
            co_await onStoreThread(std::bind(&store::readRowSummaries, transactionIds(superseded)));
    } catch (const std::exception& error) {
        devLog("Reading the replaced changes failed: " + errorText(error));
        // Returns before supersededSeen, so the notice stays and the list can be opened again.
        co_return;
    }
    if (!self) {
        co_return;
    }
    ScopedDialog<SupersededChangesDialog> dialog(new SupersededChangesDialog(
        host.dialogParent(), listedLines(superseded, summaries, host.formats())));
    co_await openAndWait(dialog.get());
    if (!self) {
        co_return;
    }
    // Seen, unless a run meanwhile brought a list of its own.
    if (runNotices.supersededRows() == superseded) {
        runNotices.supersededSeen();
        host.requestRefresh();
    }
    // The register moves only after the dialog has closed; closing it without a choice, or losing
    // the dialog object during the wait, leaves the register where it was.
    if (dialog && dialog->chosenRowId()) {
        co_await registerController.showSearchMatch(*dialog->chosenRowId());
    }
}
