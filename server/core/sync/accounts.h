// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korrowin::server::sync {

// An account as the program uploads it: its stored row (id, name, account_type, updated_at,
// is_deleted, deleted_at; other keys are ignored). Its current balance is the server's own,
// computed from its rows.
struct AccountRecord {
    std::string id;
    std::string name;
    std::string type;
    std::optional<std::string> updatedAt;
    bool isDeleted = false;
    std::optional<std::string> deletedAt;
};

// Reads an uploaded account with every key checked; a malformed one raises InvalidInput.
AccountRecord readAccountRecord(const nlohmann::json& payload);

// Creates or replaces the owner's account with the payload's id. An id another owner holds
// raises Conflict; a malformed payload InvalidInput.
void upsertAccount(db::Session& session, const std::string& ownerId, const nlohmann::json& payload);

// Marks the owner's account deleted; its rows stay. Deleting a missing or deleted account
// succeeds, as a repeated request must, and leaves the id to whoever uses it first; another
// owner's id raises Conflict, a text that cannot be an id InvalidInput.
void softDeleteAccount(db::Session& session, const std::string& ownerId,
                       const std::string& accountId);

} // namespace korrowin::server::sync
