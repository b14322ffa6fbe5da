// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/flows/app_state_checks.h"

#include "models/app_state_keys.h"
#include "rules/owner_state.h"
#include "rules/settings_form.h"
#include "services/store/local_db_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/message_dialog.h"

// Answers whether sync may run, from app state that is read again on each call, and tells the user
// when it is not available.
bool hasConfiguredAccountOwner() {
    const auto ownerUuid = LocalDbService::getAppState(AppStateKey::accountOwnerUuid);
    const auto ownerPassword = LocalDbService::getAppState(AppStateKey::userPassword);
    return isAccountOwnerConfigured(ownerUuid, ownerPassword);
}

bool isUserSyncEnabled() {
    return allowsUserSync(LocalDbService::getAppState(AppStateKey::userSyncEnabled));
}

// The chain stops at the first condition that is false, so the owner's entries are read only once
// the other switches allow a run.
bool allowsAutomaticSyncRun() {
    return isUserSyncEnabled() && LocalDbService::isSyncEnabled() &&
           allowsAutomaticSync(LocalDbService::getAppState(AppStateKey::automaticSync)) &&
           hasConfiguredAccountOwner();
}

// The dialog is a local of the coroutine, which holds it until the wait ends.
QCoro::Task<> showOnlineSyncNotAvailableDialog(QWidget* parent) {
    ScopedDialog dialog(new MessageDialog(
        parent, {.title = QStringLiteral("Online Sync Not Available"),
                 .message = QStringLiteral("Online synchronization is not enabled.")}));
    co_await openAndWait(dialog.get());
}
