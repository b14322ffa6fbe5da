// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace korrowin::server::auth {

// The secret that keys the cache's digests. It never reaches the database: a copy of the
// database must not let anyone test guesses at a fast hash's speed.
struct CredentialKey {
    std::array<unsigned char, 32> bytes{};

    static CredentialKey random();
    // Derived from a file of at least 32 bytes of secret; every process given the same file
    // finds the passwords any of them checked. Raises std::invalid_argument otherwise.
    static CredentialKey fromFile(const std::filesystem::path& file);
};

// Remembers, for a short while, which password last passed the Argon2id check for an owner, so
// that a device syncing many batches costs one slow hash rather than one per request. Kept in
// PostgreSQL, so that processes sharing the key share what they checked. Only a keyed hash of
// the owner's stored hash and the password is kept: an entry counts only while the stored hash
// is the one it was checked against, so a changed password takes effect at once.
class CredentialCache {
public:
    explicit CredentialCache(CredentialKey key,
                             std::chrono::seconds lifetime = std::chrono::minutes(5));

    bool remembers(db::Session& session, pqxx::work& transaction, const std::string& ownerId,
                   const std::string& storedHash, std::string_view password) const;
    void remember(db::Session& session, pqxx::work& transaction, const std::string& ownerId,
                  const std::string& storedHash, std::string_view password) const;

private:
    std::string digestOf(const std::string& storedHash, std::string_view password) const;

    CredentialKey key;
    std::chrono::seconds lifetime;
};

} // namespace korrowin::server::auth
