// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/credential_cache.h"
#include "core/login_throttle.h"
#include "core/owners.h"
#include "core/session.h"

#include <optional>
#include <string>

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

    Login byOwnerId(Session& session, const std::string& ownerId, const std::string& password,
                    const std::string& clientAddress);
    Login byEmail(Session& session, const std::string& email, const std::string& password,
                  const std::string& clientAddress);

private:
    Login check(Session& session, const std::optional<StoredOwner>& owner,
                const std::string& ownerKey, const std::string& password,
                const std::string& clientAddress);

    LoginThrottle throttle;
    CredentialCache cache;
    std::string decoyHash;
};
