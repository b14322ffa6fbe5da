// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/applied_operations.h"

#include <nlohmann/json.hpp>

namespace korrowin::server::sync {

using db::Sql;

namespace {
// Remembers which operations an owner's batches have applied, so that a repeated one can be
// recognised. Both functions run inside the caller's transaction and pass the ids as one JSON
// array that PostgreSQL unfolds, which keeps it at one statement however many ids there are. A
// batch looks its ids up first and records the new ones with its own writes.
const Sql selectApplied{"select_applied_operations",
                        "SELECT operation_id FROM applied_operations WHERE owner_id = $1::uuid "
                        "AND operation_id IN (SELECT jsonb_array_elements_text($2::jsonb))"};
// An id that is already recorded is skipped without an error and keeps its first applied_at.
const Sql insertApplied{"insert_applied_operations",
                        "INSERT INTO applied_operations (owner_id, operation_id, applied_at) "
                        "SELECT $1::uuid, value, $3::timestamptz "
                        "FROM jsonb_array_elements_text($2::jsonb) ON CONFLICT DO NOTHING"};
} // namespace

std::set<std::string> previouslyAppliedOperations(db::Session& session, pqxx::work& transaction,
                                                  const std::string& ownerId,
                                                  const std::vector<std::string>& ids) {
    std::set<std::string> applied;
    // With no ids there is nothing to match, so the statement is spared.
    if (ids.empty()) {
        return applied;
    }
    for (const auto& row :
         session.exec(transaction, selectApplied, ownerId, nlohmann::json(ids).dump())) {
        applied.insert(row[0].as<std::string>());
    }
    return applied;
}

void recordAppliedOperations(db::Session& session, pqxx::work& transaction,
                             const std::string& ownerId, const std::vector<std::string>& ids,
                             const std::string& at) {
    if (!ids.empty()) {
        session.exec(transaction, insertApplied, ownerId, nlohmann::json(ids).dump(), at);
    }
}

} // namespace korrowin::server::sync
