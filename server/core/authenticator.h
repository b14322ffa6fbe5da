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

// Checks an owner's password, throttling repeated failures per claimed owner and per client
// address. A throttled attempt is not checked at all, so a correct password waits too.
class Authenticator {
public:
    Authenticator(LoginThrottle& throttle, CredentialCache& cache);

    Login byOwnerId(Session& session, const std::string& ownerId, const std::string& password,
                    const std::string& clientAddress);
    Login byEmail(Session& session, const std::string& email, const std::string& password,
                  const std::string& clientAddress);

private:
    Login check(const std::optional<StoredOwner>& owner, const std::string& ownerKey,
                const std::string& password, const std::string& clientAddress);
    bool passwordAccepted(const StoredOwner& owner, const std::string& password);

    LoginThrottle& throttle;
    CredentialCache& cache;
};
