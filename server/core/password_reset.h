// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/session.h"

#include <optional>
#include <string>

// What the reset mail needs. None when no owner has the address: the caller answers alike, so
// nobody learns from it which addresses are registered.
struct ResetRequest {
    std::string email;
    std::string username;
    std::string token;
};

// Makes a single-use token that expires after one hour; the owner's older tokens stop working.
std::optional<ResetRequest> requestPasswordReset(Session& session, const std::string& email);

// Sets the new password with a valid token, uses the token up and returns the owner id. A bad,
// used or expired token, or an unacceptable password, raises InvalidInput.
std::string resetPassword(Session& session, const std::string& token,
                          const std::string& newPassword);
