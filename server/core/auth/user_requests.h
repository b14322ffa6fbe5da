// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/auth/owners.h"

#include <nlohmann/json.hpp>
#include <string>

namespace korrowin::server::auth {

// The bodies of the /user requests, read and checked before anything is looked up or hashed.
// Each raises InvalidInput naming what is wrong.

// POST /user/login-test. The address is taken as it is: one no owner can have is simply a wrong
// login.
struct LoginRequest {
    std::string email;
    std::string password;
};
LoginRequest readLoginRequest(const nlohmann::json& body);

// PUT /user/current: the current password, and the changes, each new value checked as
// changeOwner will store it.
struct OwnerChangeRequest {
    std::string currentPassword;
    OwnerChanges changes;
};
OwnerChangeRequest readOwnerChangeRequest(const nlohmann::json& body);

// POST /user/forgot-password: the address, trimmed and checked.
std::string readForgotPasswordRequest(const nlohmann::json& body);

// POST /user/reset-password: the token as sent, and the new password, checked.
struct ResetPasswordRequest {
    std::string token;
    std::string password;
};
ResetPasswordRequest readResetPasswordRequest(const nlohmann::json& body);

} // namespace korrowin::server::auth
