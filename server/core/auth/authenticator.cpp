// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/authenticator.h"

#include "core/auth/owner_id.h"
#include "core/auth/passwords.h"
#include "core/mail/email_address.h"

namespace korrowin::server::auth {

using db::Session;
using mail::isEmailAddress;
using mail::trimmedEmail;

namespace {
// Checked when no owner matches, so that an unknown owner takes as long as a wrong password.
// Made once, when the first authenticator is, rather than during some login.
const std::string& decoy() {
    static const std::string hash = hashPassword("no owner has this password");
    return hash;
}

// Where an unknown owner's cache lookup goes: no owner has this id.
const std::string noOwnerId = "00000000-0000-0000-0000-000000000000";
} // namespace

Authenticator::Authenticator(LoginLimits limits, CredentialKey key)
    : throttle(limits)
    , cache(key)
    , decoyHash(decoy()) {}

Login Authenticator::byOwnerId(Session& session, const std::string& ownerId,
                               const std::string& password, const std::string& clientAddress) {
    if (!isOwnerId(ownerId)) {
        return {LoginOutcome::refused, std::nullopt};
    }
    return check(session, findOwner(session, ownerId), "owner:" + ownerId, password, clientAddress);
}

Login Authenticator::byEmail(Session& session, const std::string& email,
                             const std::string& password, const std::string& clientAddress) {
    const std::string address = trimmedEmail(email);
    if (!isEmailAddress(address)) {
        return {LoginOutcome::refused, std::nullopt};
    }
    const auto owner = findOwnerByEmail(session, address);
    // Failures count against the owner whatever way they name it.
    const std::string key = owner ? "owner:" + owner->id : "email:" + address;
    return check(session, owner, key, password, clientAddress);
}

Login Authenticator::check(Session& session, const std::optional<StoredOwner>& owner,
                           const std::string& ownerKey, const std::string& password,
                           const std::string& clientAddress) {
    pqxx::work transaction(session.connection());
    throttle.lock(session, transaction, ownerKey, clientAddress);
    const auto pair = throttle.state(session, transaction, ownerKey, clientAddress);
    if (pair.mustWait) {
        return {LoginOutcome::throttled, std::nullopt};
    }
    bool accepted = false;
    if (!password.empty() && password.size() <= maximumPasswordLength) {
        const std::string& id = owner ? owner->id : noOwnerId;
        const std::string& hash = owner ? owner->passwordHash : decoyHash;
        const bool remembered = cache.remembers(session, transaction, id, hash, password);
        // The decoy's password is no secret: matching it is never a login.
        accepted = (remembered || passwordMatches(hash, password)) && owner;
        if (accepted && !remembered) {
            cache.remember(session, transaction, id, hash, password);
        }
    }
    if (!accepted) {
        throttle.recordFailure(session, transaction, ownerKey, clientAddress);
    } else if (pair.failures > 0) {
        throttle.forget(session, transaction, ownerKey, clientAddress);
    }
    transaction.commit();
    return accepted ? Login{LoginOutcome::accepted, owner} : Login{LoginOutcome::refused, {}};
}

} // namespace korrowin::server::auth
