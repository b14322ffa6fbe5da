// SPDX-License-Identifier: GPL-3.0-or-later
// Sync runs from the window, each ending with its status report.

#include "ui/controllers/sync_runner.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_status.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/sync_status_dialog.h"
#include "ui/flows/app_state_checks.h"
#include "ui/flows/flow_host.h"

#include <QPointer>

namespace {

// The counts and the time the report shows, read in this order. On the store thread: counting a
// million rows takes longer than a frame.
SyncStatusReport readLocalSyncStatus() {
    // Only what the local store knows is filled in; whether a run was tried and how it ended is
    // added by syncServerToLocal.
    SyncStatusReport report;
    report.accountCount = LocalDbService::accountCount();
    report.transactionCount = LocalDbService::transactionCount();
    report.pendingCount = LocalDbService::pendingSyncCount();
    report.lastSyncTime = LocalDbService::getAppState(AppStateKey::lastSyncTimestamp);
    return report;
}

QCoro::Task<> showSyncStatusDialog(QWidget* parent, SyncStatusReport report) {
    ScopedDialog<SyncStatusDialog> dialog(new SyncStatusDialog(parent, report));
    co_await openAndWait(dialog.get());
}

} // namespace

SyncRunner::SyncRunner(FlowHost& host, RegisterController& registerController)
    : host(host)
    , registerController(registerController) {}

QCoro::Task<> SyncRunner::runStartupSync() {
    try {
        const bool userSyncEnabled = isUserSyncEnabled();
        if (!userSyncEnabled || !LocalDbService::isSyncEnabled()) {
            co_return;
        }
        // An exception from the transfer itself does not arrive here, as runSyncStep turns it into
        // text. What the catch sees comes from the steps around it, such as looking up the owner
        // or reading the counts.
        co_await syncServerToLocal();
    } catch (const std::exception& error) {
        devLog("Startup sync failed: " + errorText(error));
    }
}

QCoro::Task<> SyncRunner::runManualSync() {
    try {
        // The switches are asked one after the other, unlike at start-up, because each has its own
        // answer: a dialog for this one, a passing message for the next.
        const bool userSyncEnabled = isUserSyncEnabled();
        if (!userSyncEnabled) {
            co_await showOnlineSyncNotAvailableDialog(host.dialogParent());
            co_return;
        }
        if (!LocalDbService::isSyncEnabled()) {
            host.showTransientMessage(QStringLiteral("Synchronization is disabled in Settings."));
            co_return;
        }
        co_await syncServerToLocal();
    } catch (const std::exception& error) {
        // A run from the button tells the user nothing beyond its report.
        devLog("Manual sync failed: " + errorText(error));
    }
}

ExclusiveFlag::Hold SyncRunner::beginRun() {
    // Taken before the first wait, so that no second run can start meanwhile.
    ExclusiveFlag::Hold run = running.tryTake();
    if (run) {
        // Cleared only once the mark is taken; a refused call must not wipe the progress and rows
        // of the run under way.
        progress.reset();
        runSuperseded.clear();
        host.requestRefresh();
    }
    return run;
}

void SyncRunner::endRun(ExclusiveFlag::Hold& run) {
    // Released before runEnded is emitted, so a listener that starts the next run straight from
    // the signal finds the mark free.
    run.release();
    progress.reset();
    host.requestRefresh();
    emit runEnded();
}

void SyncRunner::noteRunEnd(const std::optional<std::string>& error) {
    // Must come before endRun: its signal may lead to a new run, and beginRun would clear rows not
    // yet handed over.
    runNotices.runEnded(error, std::move(runSuperseded));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    runSuperseded.clear();
    host.requestRefresh();
}

void SyncRunner::dismissSyncError() {
    runNotices.dismissError();
    host.requestRefresh();
}

QCoro::Task<> SyncRunner::syncServerToLocal() {
    ExclusiveFlag::Hold run = beginRun();
    if (!run) {
        co_return; // another run is under way
    }
    QPointer<SyncRunner> self(this);

    bool ownerConfigured = false;
    try {
        ownerConfigured = hasConfiguredAccountOwner();
    } catch (...) {
        // Ends the run in full before the exception goes on to the caller, so that the page is
        // redrawn and runEnded is sent here too.
        endRun(run);
        throw;
    }
    if (!ownerConfigured) {
        // No transfer took place, so the notices of earlier runs are left alone and only the mark
        // is given back.
        endRun(run);
        SyncStatusReport report = co_await onStoreThread(&readLocalSyncStatus);
        if (!self) {
            co_return;
        }
        report.syncAttempted = false;
        report.serverStatusMessage = "Account owner not defined";
        co_await showSyncStatusDialog(host.dialogParent(), std::move(report));
        co_return;
    }

    const std::optional<std::string> error = co_await runSyncStep();
    if (!self) {
        co_return;
    }
    noteRunEnd(error);
    endRun(run);
    // Read after the transfer, so the counts include what it brought. The mark is already back, so
    // an open report holds up no other run.
    SyncStatusReport report = co_await onStoreThread(&readLocalSyncStatus);
    if (!self) {
        co_return;
    }
    report.connected = !error;
    // Reloaded after an error as well, since a run that failed partway may already have written
    // rows.
    registerController.reloadAfterSync();
    co_await showSyncStatusDialog(host.dialogParent(), std::move(report));
}

// Ends a run in the same order as syncServerToLocal, but does not look for an owner and reads no
// counts.
QCoro::Task<> SyncRunner::runAutomaticSync() {
    ExclusiveFlag::Hold run = beginRun();
    if (!run) {
        co_return;
    }
    QPointer<SyncRunner> self(this);
    const std::optional<std::string> error = co_await runSyncStep();
    if (!self) {
        co_return;
    }
    noteRunEnd(error);
    endRun(run);
    registerController.reloadAfterSync();
}

QCoro::Task<std::optional<std::string>> SyncRunner::runSyncStep() {
    // The callbacks hold this pointer instead of `this`, because the runner may be destroyed while
    // the transfer is still going on.
    QPointer<SyncRunner> self(this);
    // Called between the chunks of a large download, with the event loop running in between.
    SaveProgress showProgress = [self](std::size_t written, std::size_t total) {
        if (self) {
            // After 500 of 2000 rows the page finds the pair (500, 2000).
            self->progress = DownloadProgress(written, total);
            self->host.requestRefresh();
        }
    };
    SupersededRowsSink collect = [self](const std::vector<SupersededRow>& rows) {
        if (self) {
            collectSupersededRows(self->runSuperseded, rows);
        }
    };
    try {
        // Either switch may have been turned off since the run began.
        const bool userSyncEnabled = isUserSyncEnabled();
        if (userSyncEnabled && LocalDbService::isSyncEnabled()) {
            co_await SyncService::fullSync(std::move(showProgress), std::move(collect));
        }
    } catch (const ApiException& error) {
        // Failures are returned as text and not thrown, so the callers go on to noteRunEnd and
        // endRun after a failed run too.
        devLog("Sync API failure: " + errorText(error));
        co_return errorText(error);
    } catch (const std::exception& error) {
        devLog("Sync failed: " + errorText(error));
        co_return errorText(error);
    }
    // Also reached when a switch was off: a skipped transfer counts as a run without an error.
    co_return std::nullopt;
}
