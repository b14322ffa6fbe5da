// Signing the device in as another existing owner: the credentials and the server's login test,
// the warning, then clearing the local data and downloading the new owner's copy.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "rules/owner_forms.h"
#include "rules/owner_switch.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "services/sync/sync_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/switch_owner_dialog.h"
#include "ui/scoped_flag.h"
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

QCoro::Task<> MainScreen::showSwitchAccountOwnerDialog() {
    QPointer<MainScreen> self(this);
    bool userSyncEnabled = false;
    try {
        userSyncEnabled = isUserSyncEnabled();
    } catch (const std::exception& error) {
        devLog(std::string("OWNER SWITCH: reading the app state failed: ") + error.what());
        co_return;
    }
    if (!userSyncEnabled) {
        co_await showOnlineSyncNotAvailableDialog();
        co_return;
    }
    // A sync run under way would upload and download on the data the switch replaces.
    if (state.isSyncing) {
        showTransientMessage(toQString(switchWhileSyncingMessage));
        co_return;
    }
    if (!mayStartOwnerOperation()) {
        co_return;
    }
    const ScopedFlag ownerOperation(this, state.isOwnerOperationRunning);

    ScopedDialog<SwitchOwnerDialog> credentialsDialog(new SwitchOwnerDialog(this));
    const int entered = co_await openAndWait(credentialsDialog.get());
    if (!self || !credentialsDialog || entered != QDialog::Accepted) {
        co_return;
    }
    const auto typed = credentialsDialog->credentials();
    const std::string email = normalizedEmail(typed.email);
    if (email.empty() || typed.password.empty()) {
        showTransientMessage(toQString(switchCredentialsRequiredMessage));
        co_return;
    }

    const auto [owner, authenticationFailure] = co_await authenticateOwner(email, typed.password);
    if (!self) {
        co_return;
    }
    if (!owner) {
        showTransientMessage(toQString(authenticationFailure));
        co_return;
    }
    if (owner->id.empty() || owner->userName.empty()) {
        showTransientMessage(toQString(switchOwnerIncompleteMessage));
        co_return;
    }

    SwitchWarning warning;
    try {
        warning.currentUserName = LocalDbService::getAppState(AppStateKey::userId).value_or("");
        warning.pendingCount = LocalDbService::pendingSyncCount();
    } catch (const std::exception& error) {
        showTransientMessage(toQString(switchOwnerFailedMessage(errorText(error))));
        co_return;
    }
    ScopedDialog<ConfirmDialog> confirmation(new ConfirmDialog(
        this, {.title = QStringLiteral("Switch Account Owner?"),
               .message = toQString(switchOwnerWarningText(warning.currentUserName,
                                                           warning.pendingCount, owner->userName)),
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
    if (state.isSyncing) {
        showTransientMessage(toQString(switchWhileSyncingMessage));
        co_return;
    }
    co_await switchToConfirmedOwner(*owner, typed.password);
}

QCoro::Task<> MainScreen::switchToConfirmedOwner(SwitchOwnerIdentity owner, std::string password) {
    QPointer<MainScreen> self(this);
    // From here until its message the window is blocked, so no sync run or edit can start.
    const QPointer<BlockingProgressDialog> progress =
        showBlockingProgressDialog(toQString(switchingOwnerProgressText));

    std::string message;
    try {
        co_await onStoreThread(
            std::bind(&replaceOwnerData, switchOwnerValuesToStore(owner, password)));
        if (!self) {
            co_return;
        }
        // The old owner's entries are suggested to nobody.
        lastSuggestions.reset();
        loadCurrentUserName();
        state.page.clearAccount();
        state.page.putAccounts({});
        refresh();
    } catch (const std::exception& error) {
        message = switchOwnerFailedMessage(errorText(error));
    }

    if (message.empty()) {
        try {
            // The queue is empty and the last sync time gone: this downloads everything.
            const SaveProgress showProgress = [progress](std::size_t written, std::size_t total) {
                if (progress) {
                    progress->setMessage(toQString(switchDownloadProgressText(written, total)));
                }
            };
            co_await SyncService::fullSync(showProgress);
            if (!self) {
                co_return;
            }
            auto accounts = LocalDbService::getLocalAccounts();
            const bool selected = !accounts.empty();
            if (selected) {
                state.page.chooseAccount(accounts.front());
            }
            message = switchOwnerSuccessMessage(owner.userName, accounts.size());
            state.page.putAccounts(std::move(accounts));
            refresh();
            if (selected) {
                // As when an account is chosen: its latest rows.
                startRegisterRead({.scroll = RegisterReload::Scroll::toEnd,
                                   .showFailure = true,
                                   .firstRows = FirstRows::newest,
                                   .operation = "loading the register"});
            }
        } catch (const std::exception& error) {
            message = switchDownloadFailedMessage(errorText(error));
        }
    }

    if (!self) {
        co_return;
    }
    if (progress) {
        progress->finish();
    }
    showTransientMessage(toQString(message));
}
