// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_forms.h"

#include "common/text.h"

#include <regex>

// Normalizes and checks what is typed into the account owner forms, and builds the texts for
// switching owners. A check returns its first failing message, so the order of the tests decides
// what the user reads. The checks compare values exactly as given, so both e-mail fields have to
// be normalized beforehand, or a difference in case alone would count as a mismatch.
std::string normalizedEmail(std::string_view typed) {
    return asciiLowerCase(trimmed(typed));
}

bool isValidEmail(const std::string& email) {
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(email, pattern);
}

std::optional<std::string> checkModifyOwnerInput(const ModifyOwnerInput& input) {
    if (input.currentPassword.empty()) {
        return "Current password is required";
    }
    // Only the new values count as a change; text in a confirmation field alone does not.
    if (input.newUserId.empty() && input.newEmail.empty() && input.newPassword.empty()) {
        return "Enter a new User ID, email address, or password";
    }
    // The confirmation matters only when a new address is given. A mismatch is reported before a
    // malformed address.
    if (!input.newEmail.empty() && input.newEmail != input.confirmEmail) {
        return "Email addresses do not match";
    }
    if (!input.newEmail.empty() && !isValidEmail(input.newEmail)) {
        return "Enter a valid email address";
    }
    if (!input.newPassword.empty() && input.newPassword != input.confirmPassword) {
        return "Passwords do not match";
    }
    return std::nullopt;
}

std::optional<std::string> checkResetPasswordInput(const std::string& token,
                                                   const std::string& newPassword,
                                                   const std::string& confirmation) {
    // Empty passwords stop here, so two empty fields never pass as a match below.
    if (token.empty() || newPassword.empty()) {
        return "Reset token and new password are required.";
    }
    if (newPassword != confirmation) {
        return "Passwords do not match.";
    }
    return std::nullopt;
}

std::string switchOwnerWarningText(const std::string& currentUserName, std::int64_t pendingCount,
                                   const std::string& newUserName) {
    // An empty name needs two substitutes: this one reads well inside the sentences, while
    // "(unknown)" follows the colon in the first line.
    const std::string owner = currentUserName.empty() ? "the current owner" : currentUserName;
    return "This device is currently using Account Owner: " +
           (currentUserName.empty() ? std::string("(unknown)") : currentUserName) +
           "\n\nSwitching Account Owners will remove the current owner\u2019s local accounts and "
           "transactions from "
           "this device.\n\nCurrent unsynced changes: " +
           std::to_string(pendingCount) + "\n\nAny local changes for " + owner +
           " that have NOT been synchronized will be permanently deleted from this device.\n\nOnly "
           "records already "
           "synchronized online for " +
           owner +
           " will remain available for later recovery through:\nSettings \u2192 Switch to Existing "
           "Account "
           "Owner\n\nAfter switching, the synchronized online records for Account Owner \"" +
           newUserName + "\" will be downloaded to this device.";
}

std::string switchOwnerConfirmLabel(std::int64_t pendingCount) {
    // A single pending change is enough for the label that names the loss.
    return pendingCount == 0 ? "Switch Account Owner" : "Discard Local Changes and Switch";
}

std::string switchOwnerSuccessMessage(const std::string& newUserName, std::size_t accountCount) {
    return "Switched to Account Owner \"" + newUserName + "\". " + std::to_string(accountCount) +
           " account(s) restored.";
}
