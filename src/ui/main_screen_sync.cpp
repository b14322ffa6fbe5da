// Sync runs from the window, at start-up, after unlocking and from the "Sync" button, each ending
// with its status report.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "rules/account_selection.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_status.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/sync_status_dialog.h"

#include <QPointer>

namespace {

// The counts and the time the report shows, read in this order. On the store thread: counting a
// million rows takes longer than a frame.
SyncStatusReport readLocalSyncStatus() {
    SyncStatusReport report;
    report.accountCount = LocalDbService::accountCount();
    report.transactionCount = LocalDbService::transactionCount();
    report.pendingCount = LocalDbService::pendingSyncCount();
    report.lastSyncTime = LocalDbService::getAppState(AppStateKey::lastSyncTimestamp);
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

    bool ownerConfigured = false;
    try {
        ownerConfigured = hasConfiguredAccountOwner();
    } catch (...) {
        setSyncing(false); // a flag left set would disable "Sync" for good
        throw;
    }
    if (!ownerConfigured) {
        setSyncing(false);
        SyncStatusReport report = co_await onStoreThread(&readLocalSyncStatus);
        if (!self) {
            co_return;
        }
        report.syncAttempted = false;
        report.serverStatusMessage = "Account owner not defined";
        co_await showSyncStatusDialog(std::move(report));
        co_return;
    }

    const bool connected = co_await runSyncStep();
    if (!self) {
        co_return;
    }
    setSyncing(false);
    SyncStatusReport report = co_await onStoreThread(&readLocalSyncStatus);
    if (!self) {
        co_return;
    }
    report.connected = connected;
    reloadAfterSync();
    co_await showSyncStatusDialog(std::move(report));
}

QCoro::Task<> MainScreen::showSyncStatusDialog(SyncStatusReport report) {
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

void MainScreen::reloadAfterSync() {
    auto accounts = LocalDbService::getLocalAccounts();
    std::optional<Account> target = selectionAfterSync(state.page.selectedAccount(), accounts);
    state.page.putAccounts(std::move(accounts));
    if (!target) {
        state.page.clearAccount();
        refresh();
        return;
    }
    // A filter stays on across a run, like after any other reload, but only on the account it
    // was set for.
    state.page.chooseAccount(std::move(*target));
    refresh();
    startRegisterRead({.scroll = RegisterReload::Scroll::keepOffset,
                       .showFailure = true,
                       .operation = "reloading after a sync run"});
}
