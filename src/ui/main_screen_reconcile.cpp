// The reconcile flow: the selected account's view read at one moment, the dialog, and what it
// hands back written as one store change (the marks, an adjustment row, their queue items and
// the statement together) or kept for later; then a reload.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/calendar_date.h"
#include "rules/reconcile_form.h"
#include "services/changes/reconcile_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/reconcile_dialog.h"
#include "ui/theme.h"

#include <QPointer>
#include <QUuid>
#include <functional>

namespace {

// Takes the selected account's session from the store thread through the dialog to one of two
// writes: a finished statement or a saved draft. The draft travels along with a finished statement
// too, because finishStatement saves it when its own write fails. Only a finished statement
// reloads the window. Store errors are logged here by step and shown to the user as a message.
void logFailure(std::string_view step, const std::exception& error) {
    devLog("RECONCILE: " + std::string(step) + " failed: " + error.what());
}

StatementFinish statementFinish(const std::string& accountId, const ReconcileDialogResult& result) {
    StatementFinish finish{.accountId = accountId,
                           .statementDate = result.statementDate,
                           .endingBalance = result.endingBalance,
                           .tickedIds = result.tickedIds,
                           .adjustment = std::nullopt};
    // Without an adjustment the field stays nullopt and no id is made. With one, the row's id is
    // fixed here, before the store work starts, as 36 characters without the braces.
    if (result.adjustment) {
        finish.adjustment = ConfirmedAdjustment{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
            .amount = *result.adjustment};
    }
    return finish;
}

} // namespace

QCoro::Task<> MainScreen::showReconcileDialog() {
    const auto account = state.page.selectedAccount();
    if (!account) {
        co_return;
    }
    // Held until this coroutine ends, so it spans the dialog and the write after it; a second call
    // ends here.
    const SoleFlow sole(*this, &State::isReconcileRunning);
    if (!sole) {
        co_return;
    }
    QPointer<MainScreen> self(this);
    ReconcileSession session;
    {
        // The block ends this store work before the dialog opens, so it does not last as long as
        // the user takes.
        const StoreWork work(*this);
        try {
            session = co_await onStoreThread(
                std::bind(&LocalDbService::getReconcileSession, account->id));
        } catch (const std::exception& error) {
            logFailure("reading the account", error);
            if (self) {
                showTransientMessage(
                    toQString(std::string(reconcileNotOpenedText) + errorText(error)));
            }
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    ScopedDialog<ReconcileDialog> dialog(
        new ReconcileDialog(this, {.accountName = QString::fromStdString(account->name),
                                   .session = std::move(session),
                                   .today = formatIsoDate(localToday())}));
    co_await openAndWait(dialog.get());
    // How the dialog was closed is not asked: without a result nothing is written, not even a
    // draft.
    if (!self || !dialog || !dialog->result()) {
        co_return;
    }
    // A copy, since the dialog may be gone while the writes below are awaited.
    const ReconcileDialogResult result = *dialog->result();
    if (result.action == ReconcileAction::finish) {
        co_await finishStatement(statementFinish(account->id, result), result.draft);
    } else if (co_await keepReconcileForLater(account->id, result.draft) && self) {
        showTransientMessage(toQString(reconcileKeptForLaterText));
    }
}

QCoro::Task<> MainScreen::finishStatement(StatementFinish finish, ReconcileDraft draft) {
    QPointer<MainScreen> self(this);
    // C++ allows no co_await inside a catch handler, so the error's text is carried out to where
    // the draft can be saved.
    std::optional<std::string> failure;
    {
        const StoreWork work(*this);
        try {
            // std::bind copies finish, which leaves its date and account id usable below.
            co_await onStoreThread(std::bind(&ReconcileChangeService::finishStatement, finish));
        } catch (const std::exception& error) {
            logFailure("finishing the statement", error);
            failure = errorText(error);
        }
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        showTransientMessage(toQString(statementFinishedText(finish.statementDate)));
        refreshAll();
    } else if (co_await keepReconcileForLater(finish.accountId, std::move(draft))) {
        // Nothing was written; the ticks wait for the next time instead of being lost.
        showTransientMessage(toQString(std::string(reconcileNotFinishedText) + *failure));
    }
}

// True means the draft was stored. A failure is reported here, so callers add their own message
// only on true.
QCoro::Task<bool> MainScreen::keepReconcileForLater(std::string accountId, ReconcileDraft draft) {
    QPointer<MainScreen> self(this);
    const StoreWork work(*this);
    try {
        co_await onStoreThread(std::bind(&LocalDbService::saveReconcileDraft, accountId, draft));
    } catch (const std::exception& error) {
        logFailure("keeping the ticks", error);
        if (self) {
            showTransientMessage(toQString(std::string(reconcileNotKeptText) + errorText(error)));
        }
        co_return false;
    }
    co_return true;
}
