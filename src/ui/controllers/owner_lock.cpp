// SPDX-License-Identifier: GPL-3.0-or-later
// Unlocking: the password typed on the lock screen against the stored one, or, when this device
// cannot read the stored one, against the server; without an owner, against the local lock's
// hash.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "models/app_state_keys.h"
#include "rules/owner_forms.h"
#include "rules/owner_state.h"
#include "rules/owner_switch.h"
#include "services/store/local_db_service.h"
#include "services/store/local_password.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "ui/controllers/owner_flows.h"
#include "ui/controllers/sync_runner.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <qcoro/qcorofuture.h>

namespace {

// The server's word on the typed password: the owner it belongs to, or the message that says why
// it could not be checked.
struct PasswordCheck {
    std::optional<SwitchOwnerIdentity> identity;
    std::optional<std::string> failure;
};

QCoro::Task<PasswordCheck> checkPasswordWithServer(std::string email, std::string password) {
    try {
        const nlohmann::json answer = co_await ApiService::loginTest(email, password);
        co_return PasswordCheck{.identity = readLoginTestAnswer(answer), .failure = {}};
    } catch (const std::exception& error) {
        // Only the server's refusal is a wrong password; a server that is busy, failing or out
        // of reach is named as such.
        devLog("UNLOCK: login test failed: " + errorText(error));
        co_return PasswordCheck{.identity = {},
                                .failure = ownerFlowFailureMessage(OwnerFlow::unlock, error)};
    }
}

} // namespace

QCoro::Task<> OwnerFlows::unlockApp() {
    if (unlocked) {
        co_return; // Enter and a click can both arrive; the first one unlocked
    }
    if (lockScreen.passwordUnreadable) {
        co_await restoreOwnerPassword();
        co_return;
    }
    if (lockScreen.localLock) {
        co_await unlockLocalLock();
        co_return;
    }
    std::string stored;
    try {
        stored = LocalDbService::getAppState(AppStateKey::userPassword).value_or("");
    } catch (const std::exception& error) {
        // The screen stays locked without a message.
        devLog(std::string("UNLOCK: reading the stored password failed: ") + error.what());
        co_return;
    }
    // Exactly as stored: nothing trimmed, letter case counts.
    if (lockScreen.passwordField != stored) {
        host.showTransientMessage(toQString(incorrectPasswordMessage));
        co_return;
    }
    unlock();
    // The first sync of this session waits for the unlock.
    co_await syncRunner.runStartupSync();
}

QCoro::Task<> OwnerFlows::unlockLocalLock() {
    const ExclusiveFlag::Hold checking = localPasswordCheck.tryTake();
    if (!checking) {
        co_return;
    }
    QPointer<OwnerFlows> self(this);
    std::string stored;
    try {
        stored = LocalDbService::getAppState(AppStateKey::localPasswordHash).value_or("");
    } catch (const std::exception& error) {
        devLog(std::string("UNLOCK: reading the local password failed: ") + error.what());
        co_return;
    }
    const bool matched =
        co_await QtConcurrent::run(&local_password::matches, stored, lockScreen.passwordField);
    if (!self) {
        co_return;
    }
    if (!matched) {
        host.showTransientMessage(toQString(incorrectPasswordMessage));
        co_return;
    }
    unlock();
    co_await syncRunner.runStartupSync();
}

void OwnerFlows::unlock() {
    lockScreen.passwordField.clear();
    unlocked = true;
    host.requestRefresh();
}

QCoro::Task<> OwnerFlows::restoreOwnerPassword() {
    const std::string entered = lockScreen.passwordField;
    if (entered.empty()) {
        host.showTransientMessage(toQString(incorrectPasswordMessage));
        co_return;
    }
    const ExclusiveFlag::Hold operation = startOwnerOperation();
    if (!operation) {
        co_return;
    }
    QPointer<OwnerFlows> self(this);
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
        const std::optional<PasswordCheck> check = co_await withBlockingProgress(
            host, QStringLiteral("Checking password..."), "UNLOCK: the password check",
            checkPasswordWithServer(email.value_or(""), entered));
        if (!check || !self) {
            co_return;
        }
        if (check->failure) {
            host.showTransientMessage(toQString(*check->failure));
            co_return;
        }
        // Accepted, but as another owner: not this owner's password.
        if (!check->identity || check->identity->id != ownerId.value_or("")) {
            host.showTransientMessage(toQString(incorrectPasswordMessage));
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
        host.showTransientMessage(QStringLiteral("The password could not be saved: ") +
                                  QString::fromStdString(*saveFailure));
        co_return;
    }
    lockScreen.passwordUnreadable = false;
    unlock();
    co_await syncRunner.runStartupSync();
}
