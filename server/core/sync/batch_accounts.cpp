// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/batch_accounts.h"

#include <nlohmann/json.hpp>

namespace korrowin::server::sync {

using db::Session;
using db::Sql;

namespace {
// Caches the accounts a batch refers to for the length of its transaction. Ids loaded up front
// share one statement; a later lookup of an unknown id loads just that one. Absence is cached too,
// as an empty optional.
const Sql selectAccounts{"select_batch_accounts",
                         "SELECT id, name, is_deleted FROM accounts WHERE owner_id = $1::uuid "
                         "AND id IN (SELECT jsonb_array_elements_text($2::jsonb))"};
}

BatchAccounts::BatchAccounts(Session& session, pqxx::work& transaction, const std::string& ownerId)
    : session(session)
    , transaction(transaction)
    , ownerId(ownerId) {}

void BatchAccounts::load(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        // Entered before the query, so an id without a row stays in the map as none and is not
        // asked for again.
        accounts.try_emplace(id);
    }
    for (const auto& r :
         session.exec(transaction, selectAccounts, ownerId, nlohmann::json(ids).dump())) {
        accounts[r[0].as<std::string>()] = State{r[1].as<std::string>(), r[2].as<bool>()};
    }
}

const std::optional<BatchAccounts::State>& BatchAccounts::find(const std::string& id) {
    const auto found = accounts.find(id);
    if (found != accounts.end()) {
        return found->second;
    }
    load({id});
    // Cannot miss, because load() enters each id it is given.
    return accounts.at(id);
}

} // namespace korrowin::server::sync
