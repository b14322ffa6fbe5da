// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rules behind the account owner dialogs, free of widgets.

// Text trimmed and in ASCII lower case, as e-mail addresses are sent and stored.
std::string normalizedEmail(std::string_view typed);

// One or more characters other than "@" and white space, "@", the same, ".", the same.
bool isValidEmail(const std::string& email);

// The owner details form, with the values as they are taken at Save.
struct ModifyOwnerInput {
    std::string currentPassword; // as typed
    std::string newUserId;       // trimmed
    std::string newEmail;        // trimmed, lower case
    std::string confirmEmail;    // trimmed, lower case
    std::string newPassword;     // as typed
    std::string confirmPassword; // as typed
};
// The message of the first failing check, or none when the request may be sent.
std::optional<std::string> checkModifyOwnerInput(const ModifyOwnerInput& input);

// The reset form: token trimmed, passwords as typed.
std::optional<std::string> checkResetPasswordInput(const std::string& token,
                                                   const std::string& newPassword,
                                                   const std::string& confirmation);

// The warning shown before the device switches to another owner, and its confirming button.
std::string switchOwnerWarningText(const std::string& currentUserName, std::int64_t pendingCount,
                                   const std::string& newUserName);
std::string switchOwnerConfirmLabel(std::int64_t pendingCount);
std::string switchOwnerSuccessMessage(const std::string& newUserName, std::size_t accountCount);

// A second owner change (switch, details, password reset) while one waits on the server: both
// would write the owner's values, so the second is refused before it changes anything.
inline constexpr std::string_view ownerOperationInProgressMessage =
    "Another Account Owner change is in progress. Try again once it has finished. Nothing was "
    "changed.";

// On the lock screen when this device cannot open the stored owner password.
inline constexpr std::string_view unreadableOwnerPasswordNote =
    "The saved Account Owner password cannot be read on this device: its key file is missing or "
    "belongs to another user. Enter the Account Owner's password to go on, or reset it.";
