// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/queue_statements.h"

namespace store {

namespace {
// Only payload can be absent: NULL becomes nullopt, which keeps an item without a payload distinct
// from one whose payload is empty text. The id goes through requireInteger, while the other
// columns are turned into text.
PendingSyncItem itemFromRow(const SqlRow& row) {
    const auto& payload = valueOf(row, "payload");
    return PendingSyncItem{
        .id = requireInteger(valueOf(row, "id"), "id"),
        .entityType = sqlValueToText(valueOf(row, "entity_type")),
        .entityId = sqlValueToText(valueOf(row, "entity_id")),
        .action = sqlValueToText(valueOf(row, "action")),
        .payload = isNull(payload) ? std::nullopt : std::optional(sqlValueToText(payload)),
        .createdAt = sqlValueToText(valueOf(row, "created_at")),
    };
}

} // namespace

std::vector<PendingSyncItem> readQueueItems(SQLite::Statement& query) {
    std::vector<PendingSyncItem> items;
    // readAllRows reads the query to its end, and the items keep the order of its rows.
    for (const auto& row : readAllRows(query)) {
        items.push_back(itemFromRow(row));
    }
    return items;
}

void execWithKey(SQLite::Database& db, const char* sql, const SqlValue& key) {
    SQLite::Statement statement(db, sql);
    bindAll(statement, key);
    statement.exec();
}

} // namespace store
