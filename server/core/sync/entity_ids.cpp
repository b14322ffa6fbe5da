// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/entity_ids.h"

#include <nlohmann/json.hpp>

namespace korrowin::server::sync {

using db::Session;
using db::Sql;

namespace {
// Claims ids for an owner in two steps inside the caller's transaction: the insert takes ids
// nobody holds and skips those already present, then the lookup finds the first, in list order,
// that belongs to someone else. A skipped id may be the owner's own, so claiming it again
// succeeds.
const Sql insertIds{"claim_entity_ids",
                    "INSERT INTO entity_ids (id, owner_id) "
                    "SELECT value, $1::uuid FROM jsonb_array_elements_text($2::jsonb) "
                    "ON CONFLICT (id) DO NOTHING"};
// A separate statement, so that it sees ids another owner committed while the insert waited.
const Sql foreignIds{"foreign_entity_ids",
                     "SELECT ids.value FROM jsonb_array_elements_text($2::jsonb) "
                     "WITH ORDINALITY AS ids (value, position) "
                     "JOIN entity_ids ON entity_ids.id = ids.value "
                     "WHERE entity_ids.owner_id <> $1::uuid ORDER BY ids.position LIMIT 1"};
} // namespace

std::optional<std::string> claimEntityIds(Session& session, pqxx::work& transaction,
                                          const std::string& ownerId,
                                          const std::vector<std::string>& ids) {
    // Both statements take the list as one JSON parameter; an empty vector becomes [] and claims
    // nothing.
    const std::string idList = nlohmann::json(ids).dump();
    session.exec(transaction, insertIds, ownerId, idList);
    const auto taken = session.exec(transaction, foreignIds, ownerId, idList);
    if (taken.empty()) {
        return std::nullopt;
    }
    // The ids that were free stay claimed in this transaction unless it is rolled back.
    return taken[0][0].as<std::string>();
}

} // namespace korrowin::server::sync
