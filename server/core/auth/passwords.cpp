// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/passwords.h"

#include "core/common/sodium_init.h"

#include <atomic>
#include <sodium.h>
#include <stdexcept>

namespace korrowin::server::auth {

using common::requireSodium;

namespace {
// Hashes and checks passwords through libsodium, counting each computation just before it starts,
// so failed ones count too; the counter is atomic because threads may hash at once.
std::atomic<std::uint64_t> argon2Runs = 0;
}

std::string hashPassword(std::string_view password) {
    requireSodium();
    ++argon2Runs;
    char hash[crypto_pwhash_STRBYTES];
    // A fresh random salt goes into each result, so hashing one password twice gives different
    // texts; compare through passwordMatches, not by equality.
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("Password hashing ran out of memory");
    }
    return hash;
}

bool passwordMatches(const std::string& storedHash, std::string_view password) {
    requireSodium();
    ++argon2Runs;
    // The limits and salt are read from storedHash itself, so hashes made under other limits still
    // verify.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::uint64_t argon2RunsSoFar() {
    return argon2Runs;
}

} // namespace korrowin::server::auth
