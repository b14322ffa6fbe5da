// Changes made straight from the register: the cleared mark and deleting a row. Each is one
// store change (rows, balances and queue item together), then a reload.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/register_texts.h"
#include "services/changes/register_change_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/store_thread.h"
#include "ui/theme.h"

#include <QPointer>
#include <functional>

namespace {

void logFailure(std::string_view action, const std::exception& error) {
    devLog("REGISTER ACTION: " + std::string(action) + " failed: " + error.what());
}

} // namespace

void MainScreen::toggleTransactionCleared(RegisterTransaction row) {
    launchFlow(setClearedMark(std::move(row)), "cleared mark");
}

QCoro::Task<> MainScreen::setClearedMark(RegisterTransaction row) {
    QPointer<MainScreen> self(this);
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
        refreshAfterChange(RegisterRowChanged{std::move(*stored)});
    }
}

QCoro::Task<> MainScreen::confirmDeleteTransaction() {
    if (!state.page.selectedRow()) {
        showTransientMessage(toQString(selectTransactionFirstText));
        co_return;
    }
    QPointer<MainScreen> self(this);
    const RegisterTransaction row = *state.page.selectedRow();
    ScopedDialog<ConfirmDialog> dialog(new ConfirmDialog(
        this, {.title = QStringLiteral("Delete Transaction?"),
               .message = toQString(deleteTransactionMessage(row.payee, row.amount)),
               .confirmText = QStringLiteral("Delete")}));
    dialog->setObjectName(QStringLiteral("deleteTransactionDialog"));
    const int result = co_await openAndWait(dialog.get());
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
    // A reload while the dialog was open (a finished sync run) cleared the selection: then
    // nothing is deleted.
    if (!state.page.selectedRow()) {
        co_return;
    }
    const std::string id = state.page.selectedRow()->id;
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
