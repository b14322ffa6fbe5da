// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/pending_sync_item.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <vector>

// Statements over the pending sync queue that its parts share.
namespace store {

// The queue items a query over pending_sync reads, in its order.
std::vector<PendingSyncItem> readQueueItems(SQLite::Statement& query);
// Runs one statement whose one parameter is `key`.
void execWithKey(SQLite::Database& db, const char* sql, const SqlValue& key);

} // namespace store
