// Searching: the selected account's register filter, and the one-off search over all accounts
// with its results dialog.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/search_form.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/all_account_search_results_dialog.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/transaction_search_dialog.h"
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

} // namespace

QCoro::Task<> MainScreen::showTransactionSearchDialog(bool allAccounts) {
    if (!allAccounts && !state.page.selectedAccount()) {
        showTransientMessage(toQString(selectAccountBeforeSearchingText));
        co_return;
    }
    QPointer<MainScreen> self(this);
    const std::optional<Account> searchedAccount = state.page.selectedAccount();
    ScopedDialog<TransactionSearchDialog> dialog(new TransactionSearchDialog(
        this, {.title = toQString(searchDialogTitle(
                   allAccounts ? std::nullopt : std::optional(searchedAccount->name))),
               .texts = searchFormTextsFor(state.page.filter()),
               .offersClearSearch = !allAccounts}));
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
            co_await searchAllAccounts(*result.criteria);
        }
        co_return;
    }
    // A filter belongs to the account it was made for.
    if (state.page.selectedAccountId() != searchedAccount->id) {
        co_return;
    }
    applyRegisterFilter(result.action == TransactionSearchAction::apply ? result.criteria
                                                                        : std::nullopt);
}

QCoro::Task<> MainScreen::searchAllAccounts(TransactionSearchCriteria criteria) {
    QPointer<MainScreen> self(this);
    const QPointer<BlockingProgressDialog> progress =
        showBlockingProgressDialog(QStringLiteral("Searching local transactions..."), 260);
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    progress->offerCancel();
    connect(progress, &BlockingProgressDialog::cancelRequested, progress,
            [cancelled] { *cancelled = true; });
    co_await QCoro::sleepFor(progressPaintPause);
    // Should the window have closed meanwhile, the progress dialog went with it: the search still
    // runs and is logged, and nothing is shown.
    const auto closeProgress = [&progress] {
        if (progress) {
            progress->finish();
        }
    };

    QElapsedTimer stopwatch;
    stopwatch.start();
    AccountSearchMatches rows;
    try {
        const StoreWork work(*this);
        rows = co_await onStoreThread(searchWork(std::move(criteria), cancelled));
    } catch (const std::exception& error) {
        closeProgress();
        if (*cancelled) {
            devLog("SEARCH: the all-account search was cancelled");
            co_return;
        }
        devLog(std::string("SEARCH: the all-account search failed: ") + error.what());
        throw;
    }
    const qint64 elapsed = stopwatch.elapsed();
    closeProgress();
    devLog(allAccountSearchLogLine(rows.size(), elapsed));
    if (self) {
        co_await showAllAccountSearchResults(std::move(rows));
    }
}

QCoro::Task<> MainScreen::showAllAccountSearchResults(AccountSearchMatches rows) {
    ScopedDialog<AllAccountSearchResultsDialog> dialog(
        new AllAccountSearchResultsDialog(this, std::move(rows)));
    // The dialog is the window's child, so the window is open whenever this message comes.
    connect(dialog.get(), &AllAccountSearchResultsDialog::resultsCopied, this,
            [this](qsizetype count) {
                showTransientMessage(
                    toQString(searchResultsCopiedMessage(static_cast<std::size_t>(count))));
            });
    co_await openAndWait(dialog.get());
}
