// SPDX-License-Identifier: GPL-3.0-or-later
// Searching: the selected account's register filter, and the one-off search over all accounts
// with its results dialog.

#include "common/dev_log.h"
#include "rules/search_form.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/all_account_search_results_dialog.h"
#include "ui/dialogs/transaction_search_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QElapsedTimer>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotimer.h>

namespace {

// Lets the progress dialog be drawn before the store holds the UI thread.
constexpr std::chrono::milliseconds progressPaintPause(40);

// The search as work for the store thread; it owns its flag, since a closed window no longer
// waits for it.
std::function<AccountSearchMatches()> searchWork(TransactionSearchCriteria criteria,
                                                 std::shared_ptr<std::atomic<bool>> cancelled) {
    return [criteria = std::move(criteria), cancelled = std::move(cancelled)] {
        return LocalDbService::searchAllLocalTransactions(criteria, *cancelled);
    };
}

// The search behind the progress dialog, which offers to cancel it; none when it was cancelled.
// Should the window close meanwhile, the search still runs to its end and is logged.
QCoro::Task<std::optional<AccountSearchMatches>>
searchOrCancel(QPointer<RegisterController> controller, TransactionSearchCriteria criteria,
               QPointer<BlockingProgressDialog> progress) {
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    if (progress) {
        progress->offerCancel();
        QObject::connect(progress, &BlockingProgressDialog::cancelRequested, progress,
                         [cancelled] { *cancelled = true; });
    }
    co_await QCoro::sleepFor(progressPaintPause);
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::optional<RegisterController::StoreWork> work;
    if (controller) {
        work.emplace(*controller);
    }
    try {
        AccountSearchMatches rows =
            co_await onStoreThread(searchWork(std::move(criteria), cancelled));
        devLog(allAccountSearchLogLine(rows.size(), stopwatch.elapsed()));
        co_return rows;
    } catch (const std::exception& error) {
        if (*cancelled) {
            devLog("SEARCH: the all-account search was cancelled");
            co_return std::nullopt;
        }
        devLog(std::string("SEARCH: the all-account search failed: ") + error.what());
        throw;
    }
}

QCoro::Task<> searchAllAccounts(FlowHost& host, RegisterController& registerController,
                                TransactionSearchCriteria criteria) {
    using Found = std::optional<AccountSearchMatches>;
    std::function<QCoro::Task<Found>(QPointer<BlockingProgressDialog>)> search = std::bind(
        &searchOrCancel, QPointer(&registerController), std::move(criteria), std::placeholders::_1);
    std::optional<Found> found = co_await withBlockingProgress<Found>(
        host, QStringLiteral("Searching local transactions..."), "SEARCH: the all-account search",
        std::move(search), 260);
    if (found && *found) {
        co_await showAllAccountSearchResults(host, registerController, std::move(**found));
    }
}

} // namespace

QCoro::Task<> showTransactionSearchDialog(FlowHost& host, RegisterController& registerController,
                                          bool allAccounts) {
    if (!allAccounts && !registerController.page().selectedAccount()) {
        host.showTransientMessage(toQString(selectAccountBeforeSearchingText));
        co_return;
    }
    const QPointer<RegisterController> self(&registerController);
    const std::optional<Account> searchedAccount = registerController.page().selectedAccount();
    ScopedDialog<TransactionSearchDialog> dialog(new TransactionSearchDialog(
        host.dialogParent(),
        {.title = toQString(
             searchDialogTitle(allAccounts ? std::nullopt : std::optional(searchedAccount->name))),
         .texts = searchFormTextsFor(registerController.page().filter(), host.formats().money),
         .offersClearSearch = !allAccounts,
         .money = host.formats().money}));
    co_await openAndWait(dialog.get());
    if (!self || !dialog || !dialog->result()) {
        co_return;
    }
    const TransactionSearchDialogResult result = *dialog->result();
    if (result.action == TransactionSearchAction::cancel) {
        co_return;
    }
    if (allAccounts) {
        if (result.action == TransactionSearchAction::apply) {
            co_await searchAllAccounts(host, registerController, *result.criteria);
        }
        co_return;
    }
    // A filter belongs to the account it was made for.
    if (registerController.page().selectedAccountId() != searchedAccount->id) {
        co_return;
    }
    // The dialog's conditions join the quick filter's text; Clear Search clears both.
    std::optional<TransactionSearchCriteria> criteria =
        result.action == TransactionSearchAction::apply ? result.criteria : std::nullopt;
    if (criteria) {
        criteria->anyText = registerController.page().quickFilterText();
        // So does the filter to the rows an import just wrote.
        if (const auto& current = registerController.page().filter()) {
            criteria->createdBetween = current->createdBetween;
        }
    }
    registerController.applyRegisterFilter(std::move(criteria));
}

QCoro::Task<> showAllAccountSearchResults(FlowHost& host, RegisterController& registerController,
                                          AccountSearchMatches rows) {
    const QPointer<RegisterController> self(&registerController);
    ScopedDialog<AllAccountSearchResultsDialog> dialog(
        new AllAccountSearchResultsDialog(host.dialogParent(), std::move(rows), host.formats()));
    // The dialog is the window's child, so the window is open whenever this message comes.
    QObject::connect(dialog.get(), &AllAccountSearchResultsDialog::resultsCopied, dialog.get(),
                     [host = &host](qsizetype count) {
                         host->showTransientMessage(toQString(
                             searchResultsCopiedMessage(static_cast<std::size_t>(count))));
                     });
    co_await openAndWait(dialog.get());
    if (self && dialog && dialog->openedRowId()) {
        co_await registerController.showSearchMatch(*dialog->openedRowId());
    }
}
