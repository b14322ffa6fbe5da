// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules of switching the device to another account owner, beyond the warning and its button
// (owner_forms.h).

// What the login test answer says about the owner to switch to.
struct SwitchOwnerIdentity {
    std::string id;                   // "" when absent or null
    std::string userName;             // "" when absent or null
    std::optional<std::string> email; // trimmed, lower case; none when absent or null
};
SwitchOwnerIdentity readLoginTestAnswer(const nlohmann::json& answer);

// App state keys and values stored for the new owner, in the order they are written.
std::vector<std::pair<std::string, std::string>>
switchOwnerValuesToStore(const SwitchOwnerIdentity& owner, const std::string& password);

inline constexpr std::string_view switchCredentialsRequiredMessage =
    "Email address and password are required.";
inline constexpr std::string_view switchAuthenticationFailedMessage =
    "Account Owner could not be authenticated. No local data was changed.";
inline constexpr std::string_view switchOwnerIncompleteMessage =
    "Account Owner authenticated, but required owner information was not returned.";
// A sync run is under way: the switch would replace the data the run is working on.
inline constexpr std::string_view switchWhileSyncingMessage =
    "Sync in progress. Switch the Account Owner once it has finished. No local data was changed.";
inline constexpr std::string_view switchingOwnerProgressText = "Switching Account Owner...";

// The progress text while the new owner's transactions are written.
std::string switchDownloadProgressText(std::size_t written, std::size_t total);
// Clearing the data or storing the new owner failed.
std::string switchOwnerFailedMessage(const std::string& errorText);
// The owner is switched, but its data did not arrive.
std::string switchDownloadFailedMessage(const std::string& errorText);
