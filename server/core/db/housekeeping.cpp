// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/housekeeping.h"

#include "core/sync/applied_operations.h"

namespace korrowin::server::db {

namespace {
// Deletes outdated rows from five tables in one transaction, using the database's clock for every
// comparison. Each statement is prepared through the session under its own name.
const Sql expiredTokens{"remove_expired_reset_tokens",
                        "DELETE FROM password_reset_tokens WHERE expires_at < clock_timestamp()"};
const Sql expiredCredentials{
    "remove_expired_credentials",
    "DELETE FROM checked_credentials WHERE expires_at < clock_timestamp()"};
// A row whose wait still lies ahead is kept however old its last failure is, because deleting it
// would end the wait early.
const Sql oldFailures{"remove_old_login_failures",
                      "DELETE FROM login_failures "
                      "WHERE last_failure_at < clock_timestamp() - $1 * interval '1 second' "
                      "AND (waits_until IS NULL OR waits_until < clock_timestamp())"};
const Sql oldCounts{"remove_old_request_counts",
                    "DELETE FROM request_counts "
                    "WHERE window_start < clock_timestamp() - $1 * interval '1 second'"};
// This limit is counted in days, whereas the two before it take seconds.
const Sql oldOperations{"remove_old_applied_operations",
                        "DELETE FROM applied_operations "
                        "WHERE applied_at < clock_timestamp() - $1 * interval '1 day'"};
} // namespace

void removeExpiredRecords(Session& session, std::chrono::seconds countsKeptFor) {
    // The count is bound as a plain number and multiplied by one second in the SQL: one hour
    // becomes 3600.
    const auto seconds = static_cast<long long>(countsKeptFor.count());
    // If one statement throws, the commit is not reached and none of the deletions take effect.
    pqxx::work transaction(session.connection());
    session.exec(transaction, expiredTokens);
    session.exec(transaction, expiredCredentials);
    session.exec(transaction, oldFailures, seconds);
    session.exec(transaction, oldCounts, seconds);
    session.exec(transaction, oldOperations, sync::appliedOperationsKeptDays);
    transaction.commit();
}

} // namespace korrowin::server::db
