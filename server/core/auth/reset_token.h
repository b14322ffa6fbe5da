// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korrowin::server::auth {

// A password reset token as mailed to the owner: the owner id, a full stop and 32 random bytes
// in hexadecimal. Carrying the owner id lets the token be looked up within its owner's data.
struct ResetToken {
    std::string ownerId;
    std::string secret;

    static ResetToken generate(const std::string& ownerId);
    // None when the text does not have the token's form.
    static std::optional<ResetToken> parse(std::string_view text);

    std::string text() const { return ownerId + "." + secret; }
    // What is stored: the BLAKE2b hash of the secret in hexadecimal, never the secret itself.
    std::string hash() const;
};

} // namespace korrowin::server::auth
