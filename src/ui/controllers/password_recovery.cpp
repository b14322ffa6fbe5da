// SPDX-License-Identifier: GPL-3.0-or-later
// Password recovery: the reset e-mail with its token, then the new password, which becomes the
// stored owner password when the reset concerned this device's owner.

#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/owner_forms.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "ui/controllers/owner_flows.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/forgot_password_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/reset_password_dialog.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>

namespace {

// The owner a reset answer names: its "account_owner_uuid" as text, empty when absent or null.
std::string resetAccountOwner(const nlohmann::json& answer) {
    if (!answer.is_object()) {
        return "";
    }
    const auto owner = answer.find("account_owner_uuid");
    if (owner == answer.end() || owner->is_null()) {
        return "";
    }
    return owner->is_string() ? owner->get<std::string>() : owner->dump();
}

// Stores the new password when the reset was for the owner configured on this device; true when
// it did. A check and the write it decides, so it runs as one piece of store work.
bool storePasswordForDeviceOwner(const nlohmann::json& answer, const std::string& newPassword) {
    const std::string resetOwner = resetAccountOwner(answer);
    const std::string deviceOwner =
        LocalDbService::getAppState(AppStateKey::accountOwnerUuid).value_or("");
    if (resetOwner.empty() || resetOwner != deviceOwner) {
        return false; // another owner, or none on this device
    }
    LocalDbService::setAppState(AppStateKey::userPassword, newPassword);
    return true;
}

// The failure message of a reset request; none when the server took it.
QCoro::Task<std::optional<std::string>> requestPasswordReset(std::string email) {
    try {
        co_await ApiService::requestPasswordReset(email);
    } catch (const std::exception& error) {
        co_return ownerFlowFailureMessage(OwnerFlow::passwordResetRequest, error);
    }
    co_return std::nullopt;
}

// Whether the reset was stored as this device's owner password, or why it failed.
struct ResetOutcome {
    bool storedLocally = false;
    std::optional<std::string> failure;
};

QCoro::Task<ResetOutcome> resetPassword(std::string token, std::string newPassword) {
    try {
        const nlohmann::json answer = co_await ApiService::resetPassword(newPassword, token);
        const bool stored =
            co_await onStoreThread(std::bind(&storePasswordForDeviceOwner, answer, newPassword));
        co_return ResetOutcome{.storedLocally = stored, .failure = {}};
    } catch (const std::exception& error) {
        co_return ResetOutcome{.storedLocally = false,
                               .failure = ownerFlowFailureMessage(OwnerFlow::passwordReset, error)};
    }
}

} // namespace

QCoro::Task<> OwnerFlows::showForgotPasswordDialog() {
    QPointer<OwnerFlows> self(this);
    // A run would log in with the password being replaced.
    const SyncOwningFlow owningSync(*this);
    std::string email;
    {
        ScopedDialog<ForgotPasswordDialog> dialog(new ForgotPasswordDialog(host.dialogParent()));
        const int result = co_await openAndWait(dialog.get());
        if (!self || !dialog || result != QDialog::Accepted) {
            co_return;
        }
        email = normalizedEmail(dialog->emailText().toStdString());
    }
    if (email.empty()) {
        host.showTransientMessage(QStringLiteral("Enter your email address."));
        co_return;
    }
    ExclusiveFlag::Hold operation = startOwnerOperation();
    if (!operation) {
        co_return;
    }
    const std::optional<std::optional<std::string>> failure =
        co_await withBlockingProgress(host, QStringLiteral("Sending password reset email..."),
                                      "PASSWORD RESET: the request", requestPasswordReset(email));
    if (!failure || !self) {
        co_return;
    }
    operation.release();
    if (*failure) {
        host.showTransientMessage(toQString(**failure));
        co_return;
    }

    {
        // Closing it any way leads on to the token.
        ScopedDialog<MessageDialog> requested(new MessageDialog(
            host.dialogParent(),
            {.title = QStringLiteral("Reset Email Requested"),
             .message = QStringLiteral("If a matching account with a verified email exists, "
                                       "password reset instructions have been sent."),
             .buttonText = QStringLiteral("Continue"),
             .width = 360}));
        requested->setObjectName(QStringLiteral("resetEmailRequestedDialog"));
        co_await openAndWait(requested.get());
    }
    if (!self) {
        co_return;
    }
    co_await showResetPasswordDialog();
}

QCoro::Task<> OwnerFlows::showResetPasswordDialog() {
    QPointer<OwnerFlows> self(this);
    const SyncOwningFlow owningSync(*this);
    std::string token;
    std::string newPassword;
    std::string confirmation;
    {
        ScopedDialog<ResetPasswordDialog> dialog(new ResetPasswordDialog(host.dialogParent()));
        const int result = co_await openAndWait(dialog.get());
        if (!self || !dialog || result != QDialog::Accepted) {
            co_return;
        }
        token = trimmed(dialog->tokenText().toStdString());
        newPassword = dialog->newPasswordText().toStdString();
        confirmation = dialog->confirmationText().toStdString();
    }
    if (const auto problem = checkResetPasswordInput(token, newPassword, confirmation)) {
        host.showTransientMessage(toQString(*problem));
        co_return;
    }
    const ExclusiveFlag::Hold operation = startOwnerOperation();
    if (!operation) {
        co_return;
    }
    const std::optional<ResetOutcome> outcome = co_await withBlockingProgress(
        host, QStringLiteral("Resetting password..."), "PASSWORD RESET: the reset",
        resetPassword(token, newPassword));
    if (!outcome || !self) {
        co_return;
    }
    if (outcome->storedLocally) {
        // The lock screen now checks against the new password, which this device can read;
        // what was typed there is stale.
        lockScreen.passwordField.clear();
        lockScreen.passwordUnreadable = false;
        host.requestRefresh();
    }
    host.showTransientMessage(outcome->failure ? toQString(*outcome->failure)
                                               : QStringLiteral("Password reset successful."));
}
