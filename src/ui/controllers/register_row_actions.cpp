// SPDX-License-Identifier: GPL-3.0-or-later
// Changes made straight from the register: the cleared mark and deleting a row. Each is one
// store change (rows, balances and queue item together), then a reload.

#include "common/dev_log.h"
#include "rules/reconcile.h"
#include "rules/reconcile_form.h"
#include "rules/register_texts.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>
#include <functional>

namespace {

void logFailure(std::string_view action, const std::exception& error) {
    devLog("REGISTER ACTION: " + std::string(action) + " failed: " + error.what());
}

} // namespace

void RegisterController::toggleTransactionCleared(RegisterTransaction row) {
    launchFlow(setClearedMark(std::move(row)), "cleared mark");
}

QCoro::Task<> RegisterController::setClearedMark(RegisterTransaction row) {
    QPointer<RegisterController> self(this);
    if (isReconciled(row, state.reconciledThrough())) {
        const bool confirmed = co_await confirmUnclearingReconciled(row);
        if (!self || !confirmed) {
            co_return;
        }
    }
    const StoreWork work(*this);
    std::optional<RegisterTransaction> stored;
    try {
        // The stored row decides: when it already has the asked mark, nothing is written.
        stored = co_await onStoreThread(
            std::bind(&RegisterChangeService::setTransactionCleared, row.id, !row.isCleared()));
    } catch (const std::exception& error) {
        // Nothing was written; the page is not reloaded and nothing is shown.
        logFailure("cleared mark", error);
        co_return;
    }
    if (self && stored) {
        // The mark moves no balance: the row is read back and put where it stands.
        refreshAfterChange(
            RegisterRowsChanged{.ids = {stored->id}, .balances = {}, .fromDate = {}});
    }
}

QCoro::Task<bool> RegisterController::confirmUnclearingReconciled(RegisterTransaction row) {
    // The row is one of the selected register's: its cut-off said it was reconciled.
    const std::string accountId = state.selectedAccountId().value_or("");
    QPointer<RegisterController> self(this);
    std::optional<std::string> statementDate;
    {
        const StoreWork work(*this);
        try {
            statementDate = co_await onStoreThread(std::bind(
                &LocalDbService::getReconcilingStatementDate, accountId, row.transactionDate));
        } catch (const std::exception& error) {
            // Without the statement the question cannot be asked, so the mark stays.
            logFailure("reading the reconciling statement", error);
            co_return false;
        }
    }
    if (!self) {
        co_return false;
    }
    if (!statementDate) {
        // The statement went (an owner switch forgets them): the row is no longer reconciled.
        co_return true;
    }
    ScopedDialog<ConfirmDialog> dialog(new ConfirmDialog(
        host.dialogParent(),
        {.title = toQString(unclearReconciledTitle),
         .message = toQString(unclearReconciledQuestionText(*statementDate, host.formats().dates)),
         .confirmText = toQString(unclearReconciledConfirmText),
         .cancelByDefault = true}));
    dialog->setObjectName(QStringLiteral("unclearReconciledDialog"));
    co_return co_await openAndWait(dialog.get()) == QDialog::Accepted;
}

QCoro::Task<> RegisterController::confirmDeleteTransaction() {
    if (!state.selectedRow()) {
        host.showTransientMessage(toQString(selectTransactionFirstText));
        co_return;
    }
    QPointer<RegisterController> self(this);
    const RegisterTransaction row = *state.selectedRow();
    ScopedDialog<ConfirmDialog> dialog(
        new ConfirmDialog(host.dialogParent(), {.title = QStringLiteral("Delete Transaction?"),
                                                .message = toQString(deleteTransactionMessage(
                                                    row.payee, row.amount, host.formats().money)),
                                                .confirmText = QStringLiteral("Delete")}));
    dialog->setObjectName(QStringLiteral("deleteTransactionDialog"));
    const int result = co_await openAndWait(dialog.get());
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
    // A reload while the dialog was open (a finished sync run) cleared the selection: then
    // nothing is deleted.
    if (!state.selectedRow()) {
        co_return;
    }
    const std::string id = state.selectedRow()->id;
    const StoreWork work(*this);
    LocalTransactionMutationResult changed;
    try {
        changed = co_await onStoreThread(std::bind(&RegisterChangeService::deleteTransaction, id));
    } catch (const std::exception& error) {
        logFailure("delete", error);
        co_return;
    }
    if (self) {
        refreshAfterRowsChanged(changed);
    }
}
