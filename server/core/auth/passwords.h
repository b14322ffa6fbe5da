// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korrowin::server::auth {

// Argon2id hashes in libsodium's self-describing text form (algorithm, limits, salt, hash).
std::string hashPassword(std::string_view password);
bool passwordMatches(const std::string& storedHash, std::string_view password);

// How many Argon2id computations (hashes and checks) this process has run: each costs 64 MiB
// and tens of milliseconds, so which requests may cause one is part of the server's contract.
std::uint64_t argon2RunsSoFar();

// Longest password accepted: hashing is deliberately costly, and unbounded input would let a
// client spend the server's time.
inline constexpr std::size_t maximumPasswordLength = 1024;

} // namespace korrowin::server::auth
