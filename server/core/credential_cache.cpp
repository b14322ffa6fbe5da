// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/credential_cache.h"

#include "core/sodium_init.h"

#include <sodium.h>

namespace {
// Entries of owners who stopped syncing are dropped once the map has grown this large.
constexpr std::size_t pruneThreshold = 10000;
} // namespace

CredentialCache::CredentialCache(std::chrono::seconds lifetime)
    : lifetime(lifetime) {
    // The library must be ready before the random key is drawn from it.
    requireSodium();
    crypto_generichash_keygen(key.data());
}

CredentialCache::Digest CredentialCache::digestOf(std::string_view password) const {
    Digest digest;
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                       key.data(), key.size());
    return digest;
}

bool CredentialCache::remembers(const std::string& ownerId, const std::string& storedHash,
                                std::string_view password, Clock::time_point now) {
    // Hashed before the lock is taken, so that other threads do not wait for it.
    const Digest digest = digestOf(password);
    const std::lock_guard lock(mutex);
    const auto found = entries.find(ownerId);
    // An entry whose expiry equals now has already lapsed.
    if (found == entries.end() || found->second.expires <= now ||
        found->second.storedHash != storedHash) {
        return false;
    }
    // Compares in constant time, so the time taken does not show how many leading bytes matched.
    return sodium_memcmp(found->second.passwordDigest.data(), digest.data(), digest.size()) == 0;
}

void CredentialCache::remember(const std::string& ownerId, const std::string& storedHash,
                               std::string_view password, Clock::time_point now) {
    const Digest digest = digestOf(password);
    const std::lock_guard lock(mutex);
    // Below the threshold expired entries stay in memory, where remembers ignores them. Entries
    // still valid are not dropped, so the map can grow past the threshold.
    if (entries.size() >= pruneThreshold) {
        std::erase_if(entries, [now](const auto& entry) { return entry.second.expires <= now; });
    }
    // There is one entry per owner: a new password or stored hash replaces the old entry and
    // starts a fresh lifetime.
    entries[ownerId] = {storedHash, digest, now + lifetime};
}
