// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/login_throttle.h"

#include <algorithm>

namespace korrowin::server::auth {

using db::Session;
using db::Sql;

namespace {
// Owner keys compare in PostgreSQL's lower case, as addresses do. An advisory lock can be taken
// for a pair that has no row yet; its first key, "Korr" in ASCII, sets the server's login locks
// apart from any other use of the database's advisory locks.
const Sql lockPair{"lock_login_pair",
                   "SELECT pg_advisory_xact_lock(1265594994, hashtext(lower($1) || ' ' || $2))"};
// waits_until is null until a wait has been started, and coalesce turns that into "need not wait".
const Sql selectPair{"select_login_pair",
                     "SELECT failures, coalesce(waits_until > clock_timestamp(), false) "
                     "FROM login_failures WHERE owner_key = lower($1) AND client_address = $2"};
// The first failure inserts a count of 1. A later one adds 1 if the previous failure lies within
// the memory ($3 seconds), else starts again at 1: with the default of 24 hours, a failure 25
// hours after the last counts as the first. f is the row before the update, so the old
// last_failure_at is compared.
const Sql countFailure{"count_login_failure",
                       "INSERT INTO login_failures AS f (owner_key, client_address, failures, "
                       "last_failure_at) VALUES (lower($1), $2, 1, clock_timestamp()) "
                       "ON CONFLICT (owner_key, client_address) DO UPDATE SET "
                       "failures = CASE WHEN f.last_failure_at > clock_timestamp() - "
                       "$3 * interval '1 second' THEN least(f.failures + 1, 1000000) ELSE 1 END, "
                       "last_failure_at = clock_timestamp() RETURNING failures"};
// Counts the wait from last_failure_at, so it must run after countFailure has set that time.
const Sql startWait{"start_login_wait",
                    "UPDATE login_failures SET waits_until = last_failure_at + "
                    "$3 * interval '1 second' WHERE owner_key = lower($1) AND client_address = $2"};
const Sql forgetPair{"forget_login_pair", "DELETE FROM login_failures "
                                          "WHERE owner_key = lower($1) AND client_address = $2"};
} // namespace

LoginThrottle::LoginThrottle(LoginLimits limits)
    : loginLimits(limits) {}

// Call this before the other steps. PostgreSQL releases the lock when the transaction commits or
// rolls back, so there is no unlock.
void LoginThrottle::lock(Session& session, pqxx::work& transaction, const std::string& ownerKey,
                         const std::string& clientAddress) const {
    session.exec(transaction, lockPair, ownerKey, clientAddress);
}

LoginThrottle::PairState LoginThrottle::state(Session& session, pqxx::work& transaction,
                                              const std::string& ownerKey,
                                              const std::string& clientAddress) const {
    const auto rows = session.exec(transaction, selectPair, ownerKey, clientAddress);
    // A pair without a row has no failures and need not wait.
    if (rows.empty()) {
        return {};
    }
    // The count is returned however old it is; the memory is applied when the next failure is
    // counted.
    return {rows[0][0].as<int>(), rows[0][1].as<bool>()};
}

void LoginThrottle::recordFailure(Session& session, pqxx::work& transaction,
                                  const std::string& ownerKey,
                                  const std::string& clientAddress) const {
    const int failures = session
                             .exec(transaction, countFailure, ownerKey, clientAddress,
                                   static_cast<long long>(loginLimits.memory.count()))[0][0]
                             .as<int>();
    // With the default of 5 free failures, the fifth one already starts a wait.
    if (failures >= loginLimits.freeFailures) {
        session.exec(transaction, startWait, ownerKey, clientAddress,
                     static_cast<long long>(waitAfter(failures).count()));
    }
}

// Deletes the row, so the count and any wait go together.
void LoginThrottle::forget(Session& session, pqxx::work& transaction, const std::string& ownerKey,
                           const std::string& clientAddress) const {
    session.exec(transaction, forgetPair, ownerKey, clientAddress);
}

// With the defaults, 5 failures give 30 seconds, 6 give 60 and 9 give 480; 10 would give 960 and
// are cut to the longest wait, 900. Expects at least freeFailures failures, as recordFailure
// ensures, since a negative shift is undefined.
std::chrono::seconds LoginThrottle::waitAfter(int failures) const {
    // The stored count can reach 1000000, far beyond a valid shift of 64 bits. Stopping at 30
    // doublings also keeps the product in range: 30 seconds times 2^30 is about 3.2 * 10^10.
    const int doublings = std::min(failures - loginLimits.freeFailures, 30);
    const auto wait = loginLimits.firstWait * (std::int64_t{1} << doublings);
    return std::min(wait,
                    std::chrono::duration_cast<std::chrono::seconds>(loginLimits.longestWait));
}

} // namespace korrowin::server::auth
