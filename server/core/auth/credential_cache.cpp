// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/credential_cache.h"

#include "core/common/sodium_init.h"

#include <fstream>
#include <iterator>
#include <sodium.h>
#include <stdexcept>

namespace korrowin::server::auth {

using common::requireSodium;
using db::Session;
using db::Sql;

namespace {
// Keeps a short-lived record of the last password accepted for an owner, as a keyed digest in
// PostgreSQL. A caller asks remembers() first and, after a successful slow check, calls
// remember(); both compute the same digest through digestOf(), so an entry matches only under the
// same key, stored hash and password. The queries run in the caller's transaction, so a new entry
// lasts only if that commits. Expiry is judged by the database's clock, which all processes share.
const Sql selectDigest{"select_checked_credential",
                       "SELECT digest FROM checked_credentials "
                       "WHERE owner_id = $1::uuid AND expires_at > clock_timestamp()"};
// One row per owner: a newly checked password replaces the former digest and restarts the
// lifetime. clock_timestamp() moves on during a transaction, unlike now(), so time spent waiting
// for a lock is counted.
const Sql upsertDigest{"upsert_checked_credential",
                       "INSERT INTO checked_credentials (owner_id, digest, expires_at) "
                       "VALUES ($1::uuid, $2, clock_timestamp() + $3 * interval '1 second') "
                       "ON CONFLICT (owner_id) DO UPDATE SET digest = excluded.digest, "
                       "expires_at = excluded.expires_at"};

constexpr std::size_t minimumKeyFileBytes = 32;
} // namespace

// Entries written under a random key match in no other process and not after a restart.
CredentialKey CredentialKey::random() {
    requireSodium();
    CredentialKey key;
    crypto_generichash_keygen(key.bytes.data());
    return key;
}

CredentialKey CredentialKey::fromFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    const std::string secret{std::istreambuf_iterator<char>(input), {}};
    // The iterators read the buffer directly and leave the stream's state alone, so what shows
    // here is a failure to open the file.
    if (!input.good() && !input.eof()) {
        throw std::invalid_argument("Cannot read the credential key file " + file.string());
    }
    // Counts raw bytes, a trailing line break included. Processes that are to share entries need
    // files that are equal byte for byte.
    if (secret.size() < minimumKeyFileBytes) {
        throw std::invalid_argument("The credential key file " + file.string() +
                                    " must hold at least 32 bytes of secret");
    }
    requireSodium();
    CredentialKey key;
    // Condenses a secret of any accepted length to the 32 bytes of the key.
    crypto_generichash(key.bytes.data(), key.bytes.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    return key;
}

CredentialCache::CredentialCache(CredentialKey key, std::chrono::seconds lifetime)
    : key(key)
    , lifetime(lifetime) {}

// Hashes the stored hash, a NUL and the password under the key. The NUL is the string's own
// terminator, which data() guarantees, hence the size + 1.
std::string CredentialCache::digestOf(const std::string& storedHash,
                                      std::string_view password) const {
    requireSodium();
    std::array<unsigned char, 32> digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.bytes.data(), key.bytes.size(), digest.size());
    // The stored hash has a fixed form without NUL, so the NUL marks where the password starts.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(storedHash.data()),
                              storedHash.size() + 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    // Two hex digits for each of the 32 bytes and the terminating NUL, 65 characters in all.
    std::array<char, 2 * 32 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

bool CredentialCache::remembers(Session& session, pqxx::work& transaction,
                                const std::string& ownerId, const std::string& storedHash,
                                std::string_view password) const {
    const auto rows = session.exec(transaction, selectDigest, ownerId);
    if (rows.empty()) {
        return false;
    }
    const std::string stored = rows[0][0].as<std::string>();
    const std::string digest = digestOf(storedHash, password);
    // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be equal
    // first. Its running time does not show how many leading characters match.
    return stored.size() == digest.size() &&
           sodium_memcmp(stored.data(), digest.data(), digest.size()) == 0;
}

void CredentialCache::remember(Session& session, pqxx::work& transaction,
                               const std::string& ownerId, const std::string& storedHash,
                               std::string_view password) const {
    session.exec(transaction, upsertDigest, ownerId, digestOf(storedHash, password),
                 static_cast<long long>(lifetime.count()));
}

} // namespace korrowin::server::auth
