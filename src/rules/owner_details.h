// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/owner_forms.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules of changing the owner's details, beyond the checks (owner_forms.h).

// The form's texts as typed, taken as the checks and the request use them: the new user id
// trimmed, both e-mail fields trimmed and in lower case, passwords as typed.
ModifyOwnerInput modifyOwnerInputFromFields(std::string_view currentPassword,
                                            std::string_view newUserId, std::string_view newEmail,
                                            std::string_view confirmEmail,
                                            std::string_view newPassword,
                                            std::string_view confirmPassword);

// The owner record the dialog starts from; none without a text "username".
struct OwnerRecord {
    std::string userName;
    std::string email; // "" when the record has none
};
std::optional<OwnerRecord> readOwnerRecord(const nlohmann::json& record);

// App state keys and values stored once the server accepted the change, in the order they are
// written: each new value, or what the record held; the password the server has just accepted.
std::vector<std::pair<std::string, std::string>>
ownerValuesAfterModify(const ModifyOwnerInput& input, const OwnerRecord& record);

inline constexpr std::string_view ownerUpdatedMessage = "Account owner updated";
std::string ownerUpdateFailedMessage(const std::string& errorText);
