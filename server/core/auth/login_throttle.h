// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <chrono>
#include <string>

namespace korrowin::server::auth {

struct LoginLimits {
    // Failures of one claimed owner from one client address before that pair has to wait.
    int freeFailures = 5;
    // The wait after them, doubling with every further failure up to the longest.
    std::chrono::seconds firstWait{30};
    std::chrono::seconds longestWait{15 * 60};
    // A pair without a failure for this long starts afresh.
    std::chrono::seconds memory{24 * 60 * 60};
};

// Failed logins per claimed owner ("owner:<id>", or "email:<address>" when no owner has it) and
// client address. Counting the pair slows a guesser without locking out the owner, who logs in
// from elsewhere, or the other owners behind the guesser's proxy. Kept in PostgreSQL, so that
// every server process counts together. All steps run in the caller's transaction after lock(),
// which holds the pair until it ends: an attempt's check and its count are one step for any
// number of parallel attempts.
class LoginThrottle {
public:
    explicit LoginThrottle(LoginLimits limits);

    struct PairState {
        int failures = 0;
        bool mustWait = false;
    };

    void lock(db::Session& session, pqxx::work& transaction, const std::string& ownerKey,
              const std::string& clientAddress) const;
    PairState state(db::Session& session, pqxx::work& transaction, const std::string& ownerKey,
                    const std::string& clientAddress) const;
    void recordFailure(db::Session& session, pqxx::work& transaction, const std::string& ownerKey,
                       const std::string& clientAddress) const;
    void forget(db::Session& session, pqxx::work& transaction, const std::string& ownerKey,
                const std::string& clientAddress) const;

    const LoginLimits& limits() const { return loginLimits; }

private:
    std::chrono::seconds waitAfter(int failures) const;

    LoginLimits loginLimits;
};

} // namespace korrowin::server::auth
