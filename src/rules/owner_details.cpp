// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_details.h"

#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/json_value_text.h"

// Carries a change of the owner's details from the typed fields to the values stored afterwards.
// In the input an empty new value stands for no change. The values to store are then put together
// from that input and the record read beforehand, which fills in the user id and e-mail left
// empty.
ModifyOwnerInput modifyOwnerInputFromFields(std::string_view currentPassword,
                                            std::string_view newUserId, std::string_view newEmail,
                                            std::string_view confirmEmail,
                                            std::string_view newPassword,
                                            std::string_view confirmPassword) {
    return {.currentPassword = std::string(currentPassword),
            .newUserId = trimmed(newUserId),
            .newEmail = normalizedEmail(newEmail),
            .confirmEmail = normalizedEmail(confirmEmail),
            .newPassword = std::string(newPassword),
            .confirmPassword = std::string(confirmPassword)};
}

std::optional<OwnerRecord> readOwnerRecord(const nlohmann::json& record) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto userName = record.find("username");
    // A user name of another type, such as a number, is refused rather than turned into text,
    // while the e-mail below is optional and takes any value that has a text form.
    if (userName == record.end() || !userName->is_string()) {
        return std::nullopt;
    }
    return OwnerRecord{.userName = userName->get<std::string>(),
                       .email = jsonFieldText(record, "email").value_or("")};
}

std::vector<std::pair<std::string, std::string>>
ownerValuesAfterModify(const ModifyOwnerInput& input, const OwnerRecord& record) {
    return {
        {AppStateKey::userId, input.newUserId.empty() ? record.userName : input.newUserId},
        {AppStateKey::userPassword,
         input.newPassword.empty() ? input.currentPassword : input.newPassword},
        {AppStateKey::userEmail, input.newEmail.empty() ? record.email : input.newEmail},
    };
}

std::string ownerUpdateFailedMessage(const std::string& errorText) {
    return "Failed updating account owner: " + errorText;
}
