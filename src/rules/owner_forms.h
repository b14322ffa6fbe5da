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
