// Sync runs from the window, at start-up, after unlocking and from the "Sync" button, each ending
// with its status report.

#include "common/dev_log.h"
#include "rules/account_selection.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_status.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/sync_status_dialog.h"
#include "ui/main_screen.h"
#include "ui/register_table_view.h"

#include <QPointer>

namespace {

// The counts and the time the report shows, read in this order.
SyncStatusReport readLocalSyncStatus() {
    SyncStatusReport report;
    report.accountCount = LocalDbService::accountCount();
    report.transactionCount = LocalDbService::transactionCount();
    report.pendingCount = LocalDbService::pendingSyncCount();
    report.lastSyncTime = LocalDbService::getAppState("last_sync_timestamp");
    return report;
}

} // namespace

QCoro::Task<> MainScreen::runStartupSync() {
    try {
        const bool userSyncEnabled = isUserSyncEnabled();
        if (!userSyncEnabled || !LocalDbService::isSyncEnabled()) {
            co_return;
        }
        co_await syncServerToLocal();
    } catch (const std::exception& error) {
        devLog("Startup sync failed: " + errorText(error));
    }
}

QCoro::Task<> MainScreen::runManualSync() {
    try {
        const bool userSyncEnabled = isUserSyncEnabled();
        if (!userSyncEnabled) {
            co_await showOnlineSyncNotAvailableDialog();
            co_return;
        }
        if (!LocalDbService::isSyncEnabled()) {
            showTransientMessage(QStringLiteral("Synchronization is disabled in Settings."));
            co_return;
        }
        co_await syncServerToLocal();
    } catch (const std::exception& error) {
        // A run from the button tells the user nothing beyond its report.
        devLog("Manual sync failed: " + errorText(error));
    }
}

QCoro::Task<> MainScreen::syncServerToLocal() {
    if (state.isSyncing) {
        co_return; // another run is under way
    }
    // Set before the first wait, so that no second run can pass the check above meanwhile.
    setSyncing(true);
    QPointer<MainScreen> self(this);
    std::optional<int> savedOffset;
    if (registerTable->isRowListShown()) {
        savedOffset = registerTable->scrollOffset();
    }

    bool ownerConfigured = false;
    try {
        ownerConfigured = hasConfiguredAccountOwner();
    } catch (...) {
        setSyncing(false); // a flag left set would disable "Sync" for good
        throw;
    }
    if (!ownerConfigured) {
        setSyncing(false);
        SyncStatusReport report = readLocalSyncStatus();
        co_await showSyncStatusDialog(report.accountCount, report.lastSyncTime, report.pendingCount,
                                      false, report.transactionCount, false,
                                      "Account owner not defined");
        co_return;
    }

    const bool connected = co_await runSyncStep();
    if (!self) {
        co_return;
    }
    setSyncing(false);
    const SyncStatusReport report = readLocalSyncStatus();
    reloadAfterSync(savedOffset);
    co_await showSyncStatusDialog(report.accountCount, report.lastSyncTime, report.pendingCount,
                                  connected, report.transactionCount);
}

QCoro::Task<> MainScreen::showSyncStatusDialog(std::int64_t accountCount,
                                               std::optional<std::string> lastSyncTime,
                                               std::int64_t pendingCount, bool connected,
                                               std::int64_t transactionCount, bool syncAttempted,
                                               std::optional<std::string> serverStatusMessage) {
    const SyncStatusReport report{.accountCount = accountCount,
                                  .lastSyncTime = std::move(lastSyncTime),
                                  .pendingCount = pendingCount,
                                  .connected = connected,
                                  .transactionCount = transactionCount,
                                  .syncAttempted = syncAttempted,
                                  .serverStatusMessage = std::move(serverStatusMessage)};
    ScopedDialog<SyncStatusDialog> dialog(new SyncStatusDialog(this, report));
    co_await openAndWait(dialog.get());
}

void MainScreen::setSyncing(bool syncing) {
    state.isSyncing = syncing;
    state.downloadProgress.reset();
    refresh();
}

QCoro::Task<bool> MainScreen::runSyncStep() {
    QPointer<MainScreen> self(this);
    // Called between the chunks of a large download, with the event loop running in between.
    SaveProgress showProgress = [self](std::size_t written, std::size_t total) {
        if (self) {
            self->state.downloadProgress = std::pair(written, total);
            self->refresh();
        }
    };
    try {
        // Either switch may have been turned off since the run began.
        const bool userSyncEnabled = isUserSyncEnabled();
        if (userSyncEnabled && LocalDbService::isSyncEnabled()) {
            co_await SyncService::fullSync(std::move(showProgress));
        }
    } catch (const ApiException& error) {
        devLog("Sync API failure: " + errorText(error));
        co_return false;
    } catch (const std::exception& error) {
        devLog("Sync failed: " + errorText(error));
        co_return false;
    }
    co_return true;
}

void MainScreen::reloadAfterSync(std::optional<int> savedOffset) {
    auto accounts = LocalDbService::getLocalAccounts();
    std::optional<Account> target = selectionAfterSync(state.selectedAccount, accounts);
    if (!target) {
        state.accountsLoad = AsyncLoad<std::vector<Account>>::loaded(std::move(accounts));
        state.selectedAccount.reset();
        state.transactionsLoad.reset();
        state.selectedTransaction.reset();
        state.activeSearchCriteria.reset();
        state.matchingTransactionCount.reset();
        refresh();
        return;
    }
    // A filter stays on across a run, like after any other reload, but only on the account it
    // was set for.
    if (target->id != selectedAccountId()) {
        state.activeSearchCriteria.reset();
        state.matchingTransactionCount.reset();
    }
    auto rows = loadVisibleTransactions(target->id);
    state.accountsLoad = AsyncLoad<std::vector<Account>>::loaded(std::move(accounts));
    state.selectedAccount = std::move(target);
    state.transactionsLoad = AsyncLoad<std::vector<RegisterTransaction>>::loaded(std::move(rows));
    state.selectedTransaction.reset();
    refresh();
    if (savedOffset) {
        restoreTransactionScrollOffset(*savedOffset);
    }
}
