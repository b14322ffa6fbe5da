// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/change_stamp.h"

#include "core/sync/field_clock.h"

#include <stdexcept>

namespace korrowin::server::sync {

using db::Session;
using db::Sql;

namespace {
// The added microsecond keeps stamps growing when the clock steps back: after 10:00:05.000000, a
// clock at 10:00:01 yields 10:00:05.000001. The second text is cut to milliseconds, so two stamps
// can share it.
const Sql stampOwnerChange{
    "stamp_owner_change",
    "UPDATE owners SET last_change_at = "
    "greatest(clock_timestamp(), last_change_at + interval '1 microsecond') "
    "WHERE id = $1::uuid "
    "RETURNING last_change_at::text, "
    "to_char(last_change_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), "
    "(extract(epoch FROM last_change_at) * 1000000)::bigint"};
}

// Call it in the transaction that writes the rows, since the lock lasts only as long as that.
ChangeStamp beginOwnerChange(Session& session, pqxx::work& transaction,
                             const std::string& ownerId) {
    const auto rows = session.exec(transaction, stampOwnerChange, ownerId);
    if (rows.empty()) {
        throw std::logic_error("A change was started for an owner that does not exist");
    }
    // The positions follow the RETURNING list.
    return {rows[0][0].as<std::string>(), rows[0][1].as<std::string>(),
            serverFieldClock(rows[0][2].as<long long>())};
}

} // namespace korrowin::server::sync
