// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/api_failure_messages.h"

#include "rules/owner_details.h"
#include "rules/owner_switch.h"

#include <optional>

namespace {

// What happened, said the same way in every flow. None for the kinds whose wording depends on
// the flow.
std::optional<std::string> faultSentence(ApiFailureKind kind) {
    switch (kind) {
    case ApiFailureKind::throttled:
        return "Too many attempts. Try again later.";
    case ApiFailureKind::server:
        return "The server had a problem. Try again later.";
    case ApiFailureKind::transport:
        return "The server could not be reached. Check your connection and the server address in "
               "Settings.";
    case ApiFailureKind::serverAddress:
        return "The server address in Settings is not a valid https:// address.";
    case ApiFailureKind::refused:
    case ApiFailureKind::declined:
    case ApiFailureKind::other:
        break;
    }
    return std::nullopt;
}

// A login test is refused for no other reason by the program's own server, so such an answer
// comes from something else at the stored address.
constexpr std::string_view loginNotAcceptedSentence =
    "The server did not accept the request. Check the server address in Settings.";

constexpr std::string_view noLocalChange = " No local data was changed.";

std::string unlockMessage(ApiFailureKind kind, const std::string& errorText) {
    if (kind == ApiFailureKind::refused) {
        return std::string(incorrectPasswordMessage);
    }
    if (kind == ApiFailureKind::declined) {
        return std::string(loginNotAcceptedSentence);
    }
    if (const auto fault = faultSentence(kind)) {
        return *fault;
    }
    return "The password could not be checked: " + errorText;
}

std::string switchMessage(ApiFailureKind kind, const std::string& errorText) {
    if (kind == ApiFailureKind::refused) {
        return std::string(switchAuthenticationFailedMessage);
    }
    if (kind == ApiFailureKind::declined) {
        return std::string(loginNotAcceptedSentence) + std::string(noLocalChange);
    }
    if (const auto fault = faultSentence(kind)) {
        return *fault + std::string(noLocalChange);
    }
    return "The Account Owner could not be checked: " + errorText;
}

} // namespace

std::string ownerFlowFailureMessage(OwnerFlow flow, ApiFailureKind kind,
                                    const std::string& errorText) {
    // The server's own reason (a wrong current password, an expired token, a taken name) and a
    // failure on this device are told by their text.
    const std::string reason = faultSentence(kind).value_or(errorText);
    switch (flow) {
    case OwnerFlow::unlock:
        return unlockMessage(kind, errorText);
    case OwnerFlow::ownerSwitch:
        return switchMessage(kind, errorText);
    case OwnerFlow::detailsChange:
        return ownerUpdateFailedMessage(reason);
    case OwnerFlow::passwordResetRequest:
        return "Password reset request failed: " + reason;
    case OwnerFlow::passwordReset:
        return "Password reset failed: " + reason;
    }
    return errorText;
}
