// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/auth/credential_cache.h"
#include "core/auth/login_throttle.h"
#include "core/auth/owners.h"
#include "core/db/session.h"

#include <optional>
#include <string>

namespace korrowin::server::auth {

enum class LoginOutcome { accepted, refused, throttled };

struct Login {
    LoginOutcome outcome = LoginOutcome::refused;
    std::optional<StoredOwner> owner; // set when accepted
};

// Checks an owner's password, throttling failures per claimed owner and client address
// (LoginThrottle). A throttled attempt is refused before any hash, so a correct password from
// that address waits too. A known and an unknown owner take the same steps at every password
// length: a password of a length no owner can have is refused without a hash in both cases,
// any other is hashed, against a decoy when no owner matches. Only the text's form is checked
// before that: an address or id that no owner can have is refused at once.
class Authenticator {
public:
    Authenticator(LoginLimits limits, CredentialKey key);

    Login byOwnerId(db::Session& session, const std::string& ownerId, const std::string& password,
                    const std::string& clientAddress);
    Login byEmail(db::Session& session, const std::string& email, const std::string& password,
                  const std::string& clientAddress);

private:
    Login check(db::Session& session, const std::optional<StoredOwner>& owner,
                const std::string& ownerKey, const std::string& password,
                const std::string& clientAddress);

    LoginThrottle throttle;
    CredentialCache cache;
    std::string decoyHash;
};

} // namespace korrowin::server::auth
