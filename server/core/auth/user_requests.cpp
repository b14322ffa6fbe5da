// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/user_requests.h"

#include "core/common/errors.h"
#include "core/common/json_fields.h"

namespace korrowin::server::auth {

using common::InvalidInput;
namespace json_fields = common::json_fields;

namespace {
// Turns the JSON bodies of the user requests into typed values. Mandatory keys go through
// required, optional ones through optionalText, and new values then pass the owner checks. The
// first problem found raises an exception, so a caller gets either a complete request or none.
const std::string where = "Request";

std::string required(const nlohmann::json& body, const char* key) {
    const auto value = json_fields::optionalText(body, key, where);
    // An absent key and a null both arrive here as no value; empty text is not refused at this
    // point.
    if (!value) {
        throw InvalidInput(where + ": \"" + key + "\" is required");
    }
    return *value;
}
} // namespace

LoginRequest readLoginRequest(const nlohmann::json& body) {
    return {.email = required(body, "email"), .password = required(body, "password")};
}

OwnerChangeRequest readOwnerChangeRequest(const nlohmann::json& body) {
    // Read first, so a body without the current password is refused before any change is looked
    // at.
    OwnerChangeRequest request{.currentPassword = required(body, "current_password")};
    if (const auto username = json_fields::optionalText(body, "username", where)) {
        request.changes.username = checkedUsername(*username);
    }
    if (const auto email = json_fields::optionalText(body, "email", where)) {
        request.changes.email = checkedEmail(*email);
    }
    // The password is kept exactly as sent, whereas username and email are replaced by what their
    // checks return.
    if (const auto password = json_fields::optionalText(body, "password", where)) {
        checkNewPassword(*password);
        request.changes.password = *password;
    }
    return request;
}

std::string readForgotPasswordRequest(const nlohmann::json& body) {
    return checkedEmail(required(body, "email"));
}

ResetPasswordRequest readResetPasswordRequest(const nlohmann::json& body) {
    // The token only has to be present here; its form is not examined.
    ResetPasswordRequest request{.token = required(body, "token"),
                                 .password = required(body, "password")};
    checkNewPassword(request.password);
    return request;
}

} // namespace korrowin::server::auth
