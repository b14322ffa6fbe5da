// SPDX-License-Identifier: GPL-3.0-or-later
// Signing the device in as another existing owner: the credentials and the server's login test,
// the warning, then clearing the local data and downloading the new owner's copy.

#include "rules/owner_switch.h"

#include "common/dev_log.h"
#include "common/error_text.h"
#include "models/app_state_keys.h"
#include "rules/owner_forms.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "services/sync/sync_service.h"
#include "ui/controllers/owner_flows.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/sync_runner.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/switch_owner_dialog.h"
#include "ui/flows/app_state_checks.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

namespace {

constexpr int warningWidth = 500;

// The old owner's data goes and the new owner's values come in one database transaction: a device
// left with the new owner's login over the old owner's rows would upload them to the new owner.
void replaceOwnerData(const LocalDbService::AppStateEntries& newOwnerValues) {
    store::WriteTransaction transaction(LocalDbService::database());
    LocalDbService::clearDataForAccountOwnerSwitch();
    LocalDbService::setAppStates(newOwnerValues);
    transaction.commit();
}

// The owner the server knows by these credentials, or, when the login test failed, the message
// that says why (the error goes to the developer log, never the password).
struct OwnerAuthentication {
    std::optional<SwitchOwnerIdentity> owner;
    std::string failureMessage;
};

QCoro::Task<OwnerAuthentication> authenticateOwner(std::string email, std::string password) {
    try {
        const nlohmann::json answer = co_await ApiService::loginTest(email, password);
        co_return OwnerAuthentication{.owner = readLoginTestAnswer(answer)};
    } catch (const std::exception& error) {
        devLog("OWNER SWITCH: login test failed: " + errorText(error));
        co_return OwnerAuthentication{.failureMessage =
                                          ownerFlowFailureMessage(OwnerFlow::ownerSwitch, error)};
    }
}

struct SwitchWarning {
    std::string currentUserName;
    std::int64_t pendingCount = 0;
};

} // namespace

QCoro::Task<> OwnerFlows::showSwitchAccountOwnerDialog() {
    QPointer<OwnerFlows> self(this);
    // A run starting while the dialogs are open would upload and download on the data the switch
    // replaces.
    const SyncOwningFlow owningSync(*this);
    bool userSyncEnabled = false;
    try {
        userSyncEnabled = isUserSyncEnabled();
    } catch (const std::exception& error) {
        devLog(std::string("OWNER SWITCH: reading the app state failed: ") + error.what());
        co_return;
    }
    if (!userSyncEnabled) {
        co_await showOnlineSyncNotAvailableDialog(host.dialogParent());
        co_return;
    }
    // A sync run under way would upload and download on the data the switch replaces.
    if (syncRunner.isRunning()) {
        host.showTransientMessage(toQString(switchWhileSyncingMessage));
        co_return;
    }
    const ExclusiveFlag::Hold operation = startOwnerOperation();
    if (!operation) {
        co_return;
    }

    ScopedDialog<SwitchOwnerDialog> credentialsDialog(new SwitchOwnerDialog(host.dialogParent()));
    const int entered = co_await openAndWait(credentialsDialog.get());
    if (!self || !credentialsDialog || entered != QDialog::Accepted) {
        co_return;
    }
    const auto typed = credentialsDialog->credentials();
    const std::string email = normalizedEmail(typed.email);
    if (email.empty() || typed.password.empty()) {
        host.showTransientMessage(toQString(switchCredentialsRequiredMessage));
        co_return;
    }

    const auto [owner, authenticationFailure] = co_await authenticateOwner(email, typed.password);
    if (!self) {
        co_return;
    }
    if (!owner) {
        host.showTransientMessage(toQString(authenticationFailure));
        co_return;
    }
    if (owner->id.empty() || owner->userName.empty()) {
        host.showTransientMessage(toQString(switchOwnerIncompleteMessage));
        co_return;
    }

    SwitchWarning warning;
    try {
        warning.currentUserName = LocalDbService::getAppState(AppStateKey::userId).value_or("");
        warning.pendingCount = LocalDbService::pendingSyncCount();
    } catch (const std::exception& error) {
        host.showTransientMessage(toQString(switchOwnerFailedMessage(errorText(error))));
        co_return;
    }
    ScopedDialog<ConfirmDialog> confirmation(
        new ConfirmDialog(host.dialogParent(),
                          {.title = QStringLiteral("Switch Account Owner?"),
                           .message = toQString(switchOwnerWarningText(
                               warning.currentUserName, warning.pendingCount, owner->userName)),
                           .confirmText = toQString(switchOwnerConfirmLabel(warning.pendingCount)),
                           // Enter must not discard unsynced changes.
                           .emphasiseConfirm = warning.pendingCount == 0,
                           .width = warningWidth}));
    confirmation->setObjectName(QStringLiteral("switchOwnerConfirmDialog"));
    const int confirmed = co_await openAndWait(confirmation.get());
    if (!self || confirmed != QDialog::Accepted) {
        co_return;
    }
    // The window was usable during the login test, so a run may have started since.
    if (syncRunner.isRunning()) {
        host.showTransientMessage(toQString(switchWhileSyncingMessage));
        co_return;
    }
    co_await switchToConfirmedOwner(*owner, typed.password);
}

QCoro::Task<> OwnerFlows::switchToConfirmedOwner(SwitchOwnerIdentity owner, std::string password) {
    // From here until its message the window is blocked, so no sync run or edit can start.
    std::function<QCoro::Task<std::string>(QPointer<BlockingProgressDialog>)> work =
        std::bind(&OwnerFlows::replaceOwnerAndDownload, this, std::move(owner), std::move(password),
                  std::placeholders::_1);
    const std::optional<std::string> message = co_await withBlockingProgress<std::string>(
        host, toQString(switchingOwnerProgressText), "OWNER SWITCH", std::move(work));
    if (message) {
        host.showTransientMessage(toQString(*message));
    }
}

QCoro::Task<std::string>
OwnerFlows::replaceOwnerAndDownload(SwitchOwnerIdentity owner, std::string password,
                                    QPointer<BlockingProgressDialog> progress) {
    QPointer<OwnerFlows> self(this);
    try {
        co_await onStoreThread(
            std::bind(&replaceOwnerData, switchOwnerValuesToStore(owner, password)));
        if (!self) {
            co_return std::string();
        }
        registerController.resetForNewOwner();
        loadCurrentUserName();
    } catch (const std::exception& error) {
        co_return switchOwnerFailedMessage(errorText(error));
    }

    try {
        // The queue is empty and the last sync time gone: this downloads everything.
        const SaveProgress showProgress = [progress](std::size_t written, std::size_t total) {
            if (progress) {
                progress->setMessage(toQString(switchDownloadProgressText(written, total)));
            }
        };
        co_await SyncService::fullSync(showProgress);
        if (!self) {
            co_return std::string();
        }
        auto accounts = LocalDbService::getLocalAccounts();
        std::string message = switchOwnerSuccessMessage(owner.userName, accounts.size());
        registerController.showNewOwnerAccounts(std::move(accounts));
        co_return message;
    } catch (const std::exception& error) {
        co_return switchDownloadFailedMessage(errorText(error));
    }
}
