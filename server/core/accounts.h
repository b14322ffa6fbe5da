// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/session.h"

#include <nlohmann/json.hpp>
#include <string>

// Creates or replaces the owner's account with the payload's id: the account's stored row as the
// program keeps it (id, name, account_type, updated_at, is_deleted, deleted_at; other keys are
// ignored). Its current balance is the server's own, computed from its rows. An id another owner
// holds raises Conflict; a malformed payload InvalidInput.
void upsertAccount(Session& session, const std::string& ownerId, const nlohmann::json& payload);

// Marks the owner's account deleted; its rows stay. Deleting a missing or deleted account
// succeeds, as a repeated request must; another owner's id raises Conflict.
void softDeleteAccount(Session& session, const std::string& ownerId, const std::string& accountId);
