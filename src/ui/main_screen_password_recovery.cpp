// Password recovery: the reset e-mail with its token, then the new password, which becomes the
// stored owner password when the reset concerned this device's owner.

#include "ui/main_screen.h"

#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/owner_forms.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_failure.h"
#include "services/sync/api_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/forgot_password_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/reset_password_dialog.h"
#include "ui/scoped_flag.h"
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

} // namespace

QCoro::Task<> MainScreen::showForgotPasswordDialog() {
    QPointer<MainScreen> self(this);
    std::string email;
    {
        ScopedDialog<ForgotPasswordDialog> dialog(new ForgotPasswordDialog(this));
        const int result = co_await openAndWait(dialog.get());
        if (!self || !dialog || result != QDialog::Accepted) {
            co_return;
        }
        email = normalizedEmail(dialog->emailText().toStdString());
    }
    if (email.empty()) {
        showTransientMessage(QStringLiteral("Enter your email address."));
        co_return;
    }
    if (!mayStartOwnerOperation()) {
        co_return;
    }

    std::optional<std::string> failure;
    const QPointer<BlockingProgressDialog> progress =
        showBlockingProgressDialog(QStringLiteral("Sending password reset email..."));
    {
        const ScopedFlag ownerOperation(this, state.isOwnerOperationRunning);
        try {
            co_await ApiService::requestPasswordReset(email);
        } catch (const std::exception& error) {
            failure = ownerFlowFailureMessage(OwnerFlow::passwordResetRequest, error);
        }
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

    {
        // Closing it any way leads on to the token.
        ScopedDialog<MessageDialog> requested(new MessageDialog(
            this, {.title = QStringLiteral("Reset Email Requested"),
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

QCoro::Task<> MainScreen::showResetPasswordDialog() {
    QPointer<MainScreen> self(this);
    std::string token;
    std::string newPassword;
    std::string confirmation;
    {
        ScopedDialog<ResetPasswordDialog> dialog(new ResetPasswordDialog(this));
        const int result = co_await openAndWait(dialog.get());
        if (!self || !dialog || result != QDialog::Accepted) {
            co_return;
        }
        token = trimmed(dialog->tokenText().toStdString());
        newPassword = dialog->newPasswordText().toStdString();
        confirmation = dialog->confirmationText().toStdString();
    }
    if (const auto problem = checkResetPasswordInput(token, newPassword, confirmation)) {
        showTransientMessage(toQString(*problem));
        co_return;
    }
    if (!mayStartOwnerOperation()) {
        co_return;
    }
    const ScopedFlag ownerOperation(this, state.isOwnerOperationRunning);

    const QPointer<BlockingProgressDialog> progress =
        showBlockingProgressDialog(QStringLiteral("Resetting password..."));
    std::optional<std::string> failure;
    bool storedLocally = false;
    try {
        const nlohmann::json answer = co_await ApiService::resetPassword(newPassword, token);
        storedLocally =
            co_await onStoreThread(std::bind(&storePasswordForDeviceOwner, answer, newPassword));
    } catch (const std::exception& error) {
        failure = ownerFlowFailureMessage(OwnerFlow::passwordReset, error);
    }
    if (!self) {
        co_return;
    }
    if (storedLocally) {
        // The lock screen now checks against the new password, which this device can read;
        // what was typed there is stale.
        state.lockPasswordField.clear();
        state.ownerPasswordUnreadable = false;
        refresh();
    }
    if (progress) {
        progress->finish();
    }
    showTransientMessage(failure ? toQString(*failure)
                                 : QStringLiteral("Password reset successful."));
}
