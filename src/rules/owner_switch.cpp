// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/owner_switch.h"

#include "models/app_state_keys.h"
#include "rules/json_value_text.h"
#include "rules/owner_forms.h"

// Reads the new owner from the login test answer, lists the values to store for that owner, and
// builds the texts shown during the switch. An answer that is no object raises no error but gives
// an identity with empty texts and no e-mail. The identity is passed on to the stored values
// without a check for completeness, so that has to happen in between.
SwitchOwnerIdentity readLoginTestAnswer(const nlohmann::json& answer) {
    const auto email = jsonFieldText(answer, "email");
    return {.id = jsonFieldText(answer, "id").value_or(""),
            .userName = jsonFieldText(answer, "username").value_or(""),
            .email = email ? std::optional(normalizedEmail(*email)) : std::nullopt};
}

std::vector<std::pair<std::string, std::string>>
switchOwnerValuesToStore(const SwitchOwnerIdentity& owner, const std::string& password) {
    // A missing e-mail is still listed, as "", so that writing the list replaces the former
    // owner's address.
    return {
        {AppStateKey::userId, owner.userName},
        {AppStateKey::userPassword, password},
        {AppStateKey::accountOwnerUuid, owner.id},
        {AppStateKey::userEmail, owner.email.value_or("")},
    };
}

std::string switchDownloadProgressText(std::size_t written, std::size_t total) {
    std::string text(switchingOwnerProgressText);
    // A total of zero leaves the count out, so "0 of 0" is never shown.
    if (total > 0) {
        text += "\nTransactions saved: " + std::to_string(written) + " of " + std::to_string(total);
    }
    return text;
}

std::string switchOwnerFailedMessage(const std::string& errorText) {
    return "Failed switching Account Owner: " + errorText;
}

std::string switchDownloadFailedMessage(const std::string& errorText) {
    return "Account Owner changed, but data download failed. Click Sync to try again. Error: " +
           errorText;
}
