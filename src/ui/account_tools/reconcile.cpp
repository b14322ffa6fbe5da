// SPDX-License-Identifier: GPL-3.0-or-later
// The reconcile flow: the selected account's view read at one moment, the dialog, and what it
// hands back written as one store change (the marks, an adjustment row, their queue items and
// the statement together) or kept for later; then a reload.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "rules/calendar_date.h"
#include "rules/reconcile_form.h"
#include "services/changes/reconcile_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/reconcile_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>
#include <QUuid>
#include <functional>

namespace {

void logFailure(std::string_view step, const std::exception& error) {
    devLog("RECONCILE: " + std::string(step) + " failed: " + error.what());
}

// Turns the dialog's result into the value that is written to the store. The draft is not part of
// it and travels separately as the fallback.
StatementFinish statementFinish(const std::string& accountId, const ReconcileDialogResult& result) {
    StatementFinish finish{.accountId = accountId,
                           .statementDate = result.statementDate,
                           .endingBalance = result.endingBalance,
                           .tickedIds = result.tickedIds,
                           .adjustment = std::nullopt};
    if (result.adjustment) {
        // The row's id is made here, before any store work starts: a random UUID without braces,
        // 36 characters long.
        finish.adjustment = ConfirmedAdjustment{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
            .amount = *result.adjustment};
    }
    return finish;
}

// The reconcile view's results: a finish written as one store change (its ticks kept as a draft
// when it fails), or the draft kept; false, with a message, when keeping it failed.
QCoro::Task<bool> keepReconcileForLater(FlowHost& host, RegisterController& registerController,
                                        std::string accountId, ReconcileDraft draft) {
    const QPointer<RegisterController> self(&registerController);
    const RegisterController::StoreWork work(registerController);
    try {
        // std::bind copies the id and the draft, so the work owns what it saves.
        co_await onStoreThread(std::bind(&LocalDbService::saveReconcileDraft, accountId, draft));
    } catch (const std::exception& error) {
        logFailure("keeping the ticks", error);
        // The failure is logged in any case, but a message needs the window to be there still.
        if (self) {
            host.showTransientMessage(
                toQString(std::string(reconcileNotKeptText) + errorText(error)));
        }
        co_return false;
    }
    // Tells only that the draft was stored, not that the window is still open.
    co_return true;
}

// Tries the write first and falls back to saving the draft when it throws, so one of the two
// messages below, or the one from the failed save, tells the user how it ended.
QCoro::Task<> finishStatement(FlowHost& host, RegisterController& registerController,
                              StatementFinish finish, ReconcileDraft draft) {
    const QPointer<RegisterController> self(&registerController);
    // Remembered for after the handler, because saving the draft needs co_await, which C++ does
    // not allow inside a catch block.
    std::optional<std::string> failure;
    {
        // Ends with this block, before keepReconcileForLater begins store work of its own.
        const RegisterController::StoreWork work(registerController);
        try {
            // Binds a copy of finish, whose date and account id are still needed below.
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
        host.showTransientMessage(
            toQString(statementFinishedText(finish.statementDate, host.formats().dates)));
        registerController.refreshAll();
    } else if (co_await keepReconcileForLater(host, registerController, finish.accountId,
                                              std::move(draft))) {
        // Nothing was written; the ticks wait for the next time instead of being lost.
        host.showTransientMessage(toQString(std::string(reconcileNotFinishedText) + *failure));
    }
}

} // namespace

// Reads the session, shows the dialog and passes its result to one of the two writers above. The
// account is copied at the start, so the result goes to the account the session was read for.
QCoro::Task<> showReconcileDialog(FlowHost& host, RegisterController& registerController) {
    const auto account = registerController.page().selectedAccount();
    if (!account) {
        co_return;
    }
    // Kept in a local for the whole flow, dialog and writes included. A second call made meanwhile
    // gets no hold and ends without a message.
    const ExclusiveFlag::Hold reconcile = registerController.reconcileFlag().tryTake();
    if (!reconcile) {
        co_return;
    }
    const QPointer<RegisterController> self(&registerController);
    // Declared outside the block because the dialog takes it over after the store work has ended.
    ReconcileSession session;
    {
        // Covers the read alone, so no store work is held while the user is ticking rows.
        const RegisterController::StoreWork work(registerController);
        try {
            session = co_await onStoreThread(
                std::bind(&LocalDbService::getReconcileSession, account->id));
        } catch (const std::exception& error) {
            logFailure("reading the account", error);
            if (self) {
                host.showTransientMessage(
                    toQString(std::string(reconcileNotOpenedText) + errorText(error)));
            }
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    ScopedDialog<ReconcileDialog> dialog(new ReconcileDialog(
        host.dialogParent(), {.accountName = QString::fromStdString(account->name),
                              .session = std::move(session),
                              .today = formatIsoDate(localToday()),
                              .formats = host.formats()}));
    co_await openAndWait(dialog.get());
    // Closing the dialog without a result writes nothing, neither a statement nor a draft.
    if (!self || !dialog || !dialog->result()) {
        co_return;
    }
    // A copy, since the writes below wait and the dialog may be gone by then.
    const ReconcileDialogResult result = *dialog->result();
    // Finishing takes the draft along in case the write fails. Any other action saves just the
    // draft.
    if (result.action == ReconcileAction::finish) {
        co_await finishStatement(host, registerController, statementFinish(account->id, result),
                                 result.draft);
    } else if (co_await keepReconcileForLater(host, registerController, account->id,
                                              result.draft) &&
               self) {
        // Reached only when the draft was stored and the window is still open; a failed save has
        // already shown its own message.
        host.showTransientMessage(toQString(reconcileKeptForLaterText));
    }
}
