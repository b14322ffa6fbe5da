// SPDX-License-Identifier: GPL-3.0-or-later
// Changing the current owner's user name, e-mail address and password on the server, and then
// the values stored for this device.

#include "rules/owner_details.h"

#include "common/dev_log.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "ui/controllers/owner_flows.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/modify_owner_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

namespace {

std::optional<std::string> noneWhenEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// Sends the change and, once the server accepted it, stores the new values. The message for the
// failure when the request or a store write failed; none on success.
QCoro::Task<std::optional<std::string>> changeOwnerDetails(ModifyOwnerInput input,
                                                           OwnerRecord record) {
    try {
        co_await ApiService::modifyCurrentUser(input.currentPassword, noneWhenEmpty(input.newEmail),
                                               noneWhenEmpty(input.newPassword),
                                               noneWhenEmpty(input.newUserId));
        // Stored even when the window has closed meanwhile: the server already holds them.
        co_await onStoreThread(
            std::bind(&LocalDbService::setAppStates, ownerValuesAfterModify(input, record)));
    } catch (const std::exception& error) {
        co_return ownerFlowFailureMessage(OwnerFlow::detailsChange, error);
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> OwnerFlows::showModifyAccountOwnerDialog(nlohmann::json currentUserInfo) {
    QPointer<OwnerFlows> self(this);
    const ExclusiveFlag::Hold operation = startOwnerOperation();
    if (!operation) {
        co_return;
    }
    const std::optional<OwnerRecord> record = readOwnerRecord(currentUserInfo);
    if (!record) {
        devLog("OWNER DETAILS: the owner record has no user name");
        co_return;
    }
    ScopedDialog<ModifyOwnerDialog> dialog(new ModifyOwnerDialog(
        host.dialogParent(), {.currentUserId = record->userName, .currentEmail = record->email}));
    const int result = co_await openAndWait(dialog.get());
    if (!self || !dialog || result != QDialog::Accepted) {
        co_return;
    }
    const ModifyOwnerInput input = dialog->input();
    if (const auto failedCheck = checkModifyOwnerInput(input)) {
        host.showTransientMessage(QString::fromStdString(*failedCheck));
        co_return;
    }

    std::optional<std::string> error = co_await changeOwnerDetails(input, *record);
    if (!self) {
        co_return;
    }
    if (!error) {
        try {
            loadCurrentUserName();
        } catch (const std::exception& readError) {
            error = ownerFlowFailureMessage(OwnerFlow::detailsChange, readError);
        }
    }
    host.showTransientMessage(error ? QString::fromStdString(*error)
                                    : toQString(ownerUpdatedMessage));
}
