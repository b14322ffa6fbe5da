// The lock screen the window shows at start for an owner who asked for the password, and its
// password check.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "rules/api_failure_messages.h"
#include "rules/owner_forms.h"
#include "rules/owner_state.h"
#include "rules/owner_switch.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/lock_screen.h"
#include "ui/scoped_flag.h"
#include "ui/theme.h"

LockScreen* MainScreen::buildLockedScreen() {
    auto* screen = new LockScreen(this);
    connect(screen, &LockScreen::passwordEdited, this, [this](const QString& text) {
        state.lockPasswordField = text.toStdString();
        refresh();
    });
    connect(screen, &LockScreen::passwordShownChanged, this, [this](bool shown) {
        state.showLockPassword = shown;
        refresh();
    });
    connect(screen, &LockScreen::unlockRequested, this,
            [this] { launchFlow(unlockApp(), "unlock"); });
    connect(screen, &LockScreen::resetPasswordRequested, this,
            [this] { launchFlow(showForgotPasswordDialog(), "password recovery"); });
    return screen;
}

void MainScreen::drawLockScreen() {
    lockedPage->showPassword(QString::fromStdString(state.lockPasswordField),
                             state.showLockPassword);
    lockedPage->showNote(state.ownerPasswordUnreadable
                             ? std::optional(toQString(unreadableOwnerPasswordNote))
                             : std::nullopt);
}

QCoro::Task<> MainScreen::unlockApp() {
    if (state.isUnlocked) {
        co_return; // Enter and a click can both arrive; the first one unlocked
    }
    if (state.ownerPasswordUnreadable) {
        co_await restoreOwnerPassword();
        co_return;
    }
    const std::string entered = state.lockPasswordField;
    std::string stored;
    try {
        stored = LocalDbService::getAppState(AppStateKey::userPassword).value_or("");
    } catch (const std::exception& error) {
        // The screen stays locked without a message.
        devLog(std::string("UNLOCK: reading the stored password failed: ") + error.what());
        co_return;
    }
    // Exactly as stored: nothing trimmed, letter case counts.
    if (entered != stored) {
        showTransientMessage(toQString(incorrectPasswordMessage));
        co_return;
    }
    state.lockPasswordField.clear();
    state.isUnlocked = true;
    refresh();
    // The first sync of this session waits for the unlock.
    co_await runStartupSync();
}

QCoro::Task<> MainScreen::restoreOwnerPassword() {
    const std::string entered = state.lockPasswordField;
    if (entered.empty()) {
        showTransientMessage(toQString(incorrectPasswordMessage));
        co_return;
    }
    if (!mayStartOwnerOperation()) {
        co_return;
    }
    const ScopedFlag ownerOperation(this, state.isOwnerOperationRunning);
    QPointer<MainScreen> self(this);
    std::optional<std::string> email;
    std::optional<std::string> ownerId;
    bool requirePassword = true;
    try {
        email = LocalDbService::getAppState(AppStateKey::userEmail);
        ownerId = LocalDbService::getAppState(AppStateKey::accountOwnerUuid);
        requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState(AppStateKey::requirePasswordOnOpen));
    } catch (const std::exception& error) {
        devLog(std::string("UNLOCK: reading the owner failed: ") + error.what());
        co_return;
    }

    // Behind a lock anyone could type anything, so only the server's word lets the password in.
    if (requirePassword) {
        const QPointer<BlockingProgressDialog> progress =
            showBlockingProgressDialog(QStringLiteral("Checking password..."));
        std::optional<std::string> failure;
        std::optional<SwitchOwnerIdentity> identity;
        try {
            const nlohmann::json answer =
                co_await ApiService::loginTest(email.value_or(""), entered);
            identity = readLoginTestAnswer(answer);
        } catch (const std::exception& error) {
            // Only the server's refusal is a wrong password; a server that is busy, failing or
            // out of reach is named as such.
            devLog("UNLOCK: login test failed: " + errorText(error));
            failure = ownerFlowFailureMessage(OwnerFlow::unlock, error);
        }
        if (!self) {
            co_return;
        }
        if (progress) {
            progress->finish();
        }
        if (failure) {
            showTransientMessage(toQString(*failure));
            co_return;
        }
        // Accepted, but as another owner: not this owner's password.
        if (!identity || identity->id != ownerId.value_or("")) {
            showTransientMessage(toQString(incorrectPasswordMessage));
            co_return;
        }
    }

    std::optional<std::string> saveFailure;
    try {
        co_await onStoreThread(
            std::bind(&LocalDbService::setAppState, AppStateKey::userPassword, entered));
    } catch (const std::exception& error) {
        saveFailure = error.what();
    }
    if (!self) {
        co_return;
    }
    if (saveFailure) {
        showTransientMessage(QStringLiteral("The password could not be saved: ") +
                             QString::fromStdString(*saveFailure));
        co_return;
    }
    state.ownerPasswordUnreadable = false;
    state.lockPasswordField.clear();
    state.isUnlocked = true;
    refresh();
    co_await runStartupSync();
}
