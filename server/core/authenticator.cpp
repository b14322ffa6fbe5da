// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/authenticator.h"

#include "core/owner_id.h"
#include "core/passwords.h"

namespace {
// Checked when no owner matches, so that an unknown owner takes as long as a wrong password.
const std::string& decoyHash() {
    // Computed on the first call and kept for the life of the process; initialisation of a local
    // static is thread-safe, so concurrent first calls make one hash.
    static const std::string hash = hashPassword("no owner has this password");
    return hash;
}
} // namespace

Authenticator::Authenticator(LoginThrottle& throttle, CredentialCache& cache)
    : throttle(throttle)
    , cache(cache) {}

Login Authenticator::byOwnerId(Session& session, const std::string& ownerId,
                               const std::string& password, const std::string& clientAddress) {
    const std::string key = "owner:" + ownerId;
    // A malformed id skips the database lookup but still goes through check without an owner, so
    // it is throttled and recorded like any other failure.
    if (!isOwnerId(ownerId)) {
        return check(std::nullopt, key, password, clientAddress);
    }
    return check(findOwner(session, ownerId), key, password, clientAddress);
}

Login Authenticator::byEmail(Session& session, const std::string& email,
                             const std::string& password, const std::string& clientAddress) {
    // The lookup comes before the throttle check because the throttle key depends on the owner
    // found. Without one, the normalized address is the key, so different spellings that normalize
    // alike share one count.
    const auto owner = findOwnerByEmail(session, email);
    // Failures count against the owner whatever way they name it.
    const std::string key = owner ? "owner:" + owner->id : "email:" + normalizedEmail(email);
    return check(owner, key, password, clientAddress);
}

Login Authenticator::check(const std::optional<StoredOwner>& owner, const std::string& ownerKey,
                           const std::string& password, const std::string& clientAddress) {
    // The prefixes keep client addresses, owner ids and e-mail addresses apart within the one
    // throttle.
    const std::string addressKey = "address:" + clientAddress;
    if (throttle.isBlocked(ownerKey) || throttle.isBlocked(addressKey)) {
        return {LoginOutcome::throttled, std::nullopt};
    }
    bool accepted = false;
    if (owner) {
        accepted = passwordAccepted(*owner, password);
    } else {
        // The result is dropped on purpose: accepted stays false even if the password equals the
        // decoy's.
        passwordMatches(decoyHash(), password);
    }
    if (!accepted) {
        throttle.recordFailure(ownerKey);
        throttle.recordFailure(addressKey);
        return {LoginOutcome::refused, std::nullopt};
    }
    // Only the owner's failures are cleared. Those of the client address stay, so one successful
    // login does not wipe out failures against other owners from there.
    throttle.forget(ownerKey);
    return {LoginOutcome::accepted, owner};
}

bool Authenticator::passwordAccepted(const StoredOwner& owner, const std::string& password) {
    if (password.size() > maximumPasswordLength) {
        return false;
    }
    // The stored hash is part of the question, so an entry made before a password change does not
    // match afterwards.
    if (cache.remembers(owner.id, owner.passwordHash, password)) {
        return true;
    }
    if (!passwordMatches(owner.passwordHash, password)) {
        return false;
    }
    // Reached only after a full check succeeded, so wrong passwords never enter the cache.
    cache.remember(owner.id, owner.passwordHash, password);
    return true;
}
