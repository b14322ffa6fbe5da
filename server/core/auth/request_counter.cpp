// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/request_counter.h"

namespace korrowin::server::auth {

using db::Session;
using db::Sql;

namespace {
// now() is the statement's start, the same in both expressions. The count stops just past the
// limit, so that it cannot overflow however long a flood goes on.
const Sql countOne{"count_request",
                   "INSERT INTO request_counts AS c (kind, subject, window_start, requests) "
                   "VALUES ($1, lower($2), now(), 1) "
                   "ON CONFLICT (kind, subject) DO UPDATE SET "
                   "window_start = CASE WHEN c.window_start > now() - $3 * interval '1 second' "
                   "THEN c.window_start ELSE now() END, "
                   "requests = CASE WHEN c.window_start > now() - $3 * interval '1 second' "
                   "THEN least(c.requests + 1, $4 + 1) ELSE 1 END "
                   "RETURNING requests"};
} // namespace

bool countRequest(Session& session, const std::string& kind, const std::string& subject,
                  const RateLimit& limit) {
    pqxx::work transaction(session.connection());
    const int requests =
        session
            .exec(transaction, countOne, kind, subject,
                  static_cast<long long>(limit.window.count()), limit.requests)[0][0]
            .as<int>();
    transaction.commit();
    return requests <= limit.requests;
}

} // namespace korrowin::server::auth
