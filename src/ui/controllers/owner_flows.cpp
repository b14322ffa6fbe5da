// SPDX-License-Identifier: GPL-3.0-or-later
// The owner's state the window shows: the user name and the lock.

#include "ui/controllers/owner_flows.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/local_lock.h"
#include "rules/owner_forms.h"
#include "rules/owner_state.h"
#include "services/store/local_db_service.h"
#include "services/store/password_protection.h"
#include "ui/flows/app_state_checks.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

// readOwnerAtStart fills the name, the owner flag and the lock state from the stored app state;
// the unlock, switch and recovery flows change those same fields later, and the methods that edit
// the lock screen ask the host to redraw. Two guards work side by side: SyncOwningFlow counts open
// flows that keep sync runs out, while startOwnerOperation lets one server operation run at a
// time.
OwnerFlows::OwnerFlows(FlowHost& host, RegisterController& registerController,
                       SyncRunner& syncRunner)
    : host(host)
    , registerController(registerController)
    , syncRunner(syncRunner) {}

namespace {

// A stored owner password this device cannot open still makes an owner.
bool readOwnerConfigured() {
    try {
        return hasConfiguredAccountOwner();
    } catch (const password_protection::UnreadableOwnerPassword&) {
        return true;
    }
}

} // namespace

void OwnerFlows::readOwnerAtStart() {
    try {
        // Must come first: the local lock below is decided from ownerConfigured, which this call
        // sets.
        loadCurrentUserName();
        const bool requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState(AppStateKey::requirePasswordOnOpen));
        lockScreen.localLock = locksWithLocalPassword(
            ownerConfigured, LocalDbService::getAppState(AppStateKey::localPasswordHash));
        // Asks hasConfiguredAccountOwner itself, not the ownerConfigured flag: readOwnerConfigured
        // has already turned an unreadable password into true, so only this call lets the
        // exception reach the catch that locks the window.
        unlocked =
            opensUnlocked(hasConfiguredAccountOwner(), requirePassword) && !lockScreen.localLock;
    } catch (const password_protection::UnreadableOwnerPassword& error) {
        devLog(std::string("STARTUP: ") + error.what());
        lockScreen.passwordUnreadable = true;
        unlocked = false;
    }
}

void OwnerFlows::loadCurrentUserName() {
    userName = trimmed(LocalDbService::getAppState(AppStateKey::userId).value_or(""));
    ownerConfigured = readOwnerConfigured();
    host.requestRefresh();
}

void OwnerFlows::editLockPassword(std::string text) {
    lockScreen.passwordField = std::move(text);
    host.requestRefresh();
}

void OwnerFlows::showLockPassword(bool shown) {
    lockScreen.showPassword = shown;
    host.requestRefresh();
}

OwnerFlows::SyncOwningFlow::SyncOwningFlow(OwnerFlows& owner)
    : owner(&owner) {
    ++owner.syncOwningFlows;
}

// The flow may end after the window closed.
OwnerFlows::SyncOwningFlow::~SyncOwningFlow() {
    if (owner) {
        --owner->syncOwningFlows;
    }
}

ExclusiveFlag::Hold OwnerFlows::startOwnerOperation() {
    // The caller has to test the hold and keep it for as long as its operation runs.
    ExclusiveFlag::Hold operation = ownerOperation.tryTake();
    if (!operation) {
        host.showTransientMessage(toQString(ownerOperationInProgressMessage));
    }
    return operation;
}
