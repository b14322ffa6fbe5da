// SPDX-License-Identifier: GPL-3.0-or-later
// The pending sync queue: one item per changed account or transaction, later changes folded into
// the earlier item so the upload sends each entity once with its latest content.

#include "common/dev_log.h"
#include "common/local_time.h"
#include "services/store/change_clock.h"
#include "services/store/local_db_service.h"
#include "services/store/new_rows.h"
#include "services/store/queued_field_clocks.h"
#include "services/store/reused_statement.h"
#include "services/store/sql_support.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

using nlohmann::ordered_json;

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

std::vector<PendingSyncItem> readItems(SQLite::Statement& query) {
    std::vector<PendingSyncItem> items;
    for (const auto& row : store::readAllRows(query)) {
        items.push_back(itemFromRow(row));
    }
    return items;
}

void execWithKey(SQLite::Database& db, const char* sql, const SqlValue& key) {
    SQLite::Statement statement(db, sql);
    store::bindAll(statement, key);
    statement.exec();
}

// The same through the connection's kept statement, for the statements the upload's
// confirmations run for every item.
void execReusedWithKey(const std::string& sql, const SqlValue& key) {
    const store::ReusedStatement statement(sql);
    store::bindAll(*statement, key);
    statement->exec();
}

// A row whose own change is still queued stays unsynced, whoever else's upload settles.
constexpr const char* withoutQueueItemOfItsOwn =
    " AND NOT EXISTS (SELECT 1 FROM pending_sync WHERE entity_type = 'transaction' "
    "AND entity_id = transactions.id)";

void markSynced(const std::string& entityType, const std::string& id) {
    const char* sql = entityType == "transaction"
                          ? "UPDATE transactions SET issync = 1 WHERE id = ?"
                      : entityType == "account" ? "UPDATE accounts SET issync = 1 WHERE id = ?"
                                                : nullptr;
    if (sql) {
        execReusedWithKey(sql, id);
    }
}

// The rows of the transfer that the row ?1 belongs to, itself included; none outside a transfer.
constexpr const char* rowsOfItsTransfer =
    "SELECT id FROM transactions WHERE transfer_group_id <> '' AND transfer_group_id = "
    "(SELECT transfer_group_id FROM transactions WHERE id = ?1)";

// Sets the synced mark of the row ?1 and of the other row of its transfer.
void markTheRowAndItsTransfer(SQLite::Database& db, const std::string& id, bool synced) {
    SQLite::Statement update(db, std::string("UPDATE transactions SET issync = ?2 WHERE id = ?1 OR "
                                             "id IN (") +
                                     rowsOfItsTransfer + ")");
    store::bindAll(update, id, synced ? 1 : 0);
    update.exec();
}

// A transfer reaches the server only in the create item of its first row, which carries the
// partner: while that item is queued, the server has neither row.
bool transferNeverUploaded(SQLite::Database& db, const std::string& id) {
    SQLite::Statement query(db,
                            std::string("SELECT 1 FROM pending_sync WHERE entity_type = "
                                        "'transaction' AND action = 'create' AND entity_id IN (") +
                                rowsOfItsTransfer + ") LIMIT 1");
    store::bindAll(query, id);
    return query.executeStep();
}

// Deleting a row of a transfer deleted both rows, and the server deletes both for a delete of
// either. An item the other row still has is stale (its payload says not deleted): sent after
// the delete it would bring that row back alone, and sent without the create it would make a
// one-sided transfer on a server that never had the pair.
void dropItemsOfThePartners(SQLite::Database& db, const std::string& id) {
    execWithKey(db,
                (std::string("DELETE FROM pending_sync WHERE entity_type = 'transaction' AND "
                             "entity_id <> ?1 AND entity_id IN (") +
                 rowsOfItsTransfer + ")")
                    .c_str(),
                id);
}

// Whether the row's date or amount differ from what its queued item carries.
bool movedSinceQueued(const PendingSyncItem& item, const ordered_json& current) {
    const auto queued = ordered_json::parse(item.payload.value_or("{}"), nullptr, false);
    return !queued.is_object() ||
           queued.value("transaction_date", ordered_json()) != current["transaction_date"] ||
           queued.value("amount", ordered_json()) != current["amount"];
}

// An edit of a transfer row moved its partner's date and amount too. An item the partner already
// has holds the partner as it was queued: sent after this row's item it would move the pair back
// on the server, and the next download would undo the edit here. It is brought up to date (and
// counts as changed, so an upload of it already on its way does not settle it), its date and
// amount with the clock of the edit that moved them, as the server mirrors them.
void refreshItemsOfThePartners(SQLite::Database& db, const std::string& id, const std::string& now,
                               const std::vector<std::string>& changed, const std::string& clock) {
    std::vector<std::string> mirrored;
    for (const auto& name : changed) {
        if (name == "transaction_date" || name == "amount") {
            mirrored.push_back(name);
        }
    }
    SQLite::Statement partners(
        db, std::string("SELECT * FROM pending_sync WHERE entity_type = 'transaction' AND "
                        "action IN ('create', 'update') AND entity_id <> ?1 AND entity_id IN (") +
                rowsOfItsTransfer + ")");
    store::bindAll(partners, id);
    for (const auto& item : readItems(partners)) {
        const auto current = LocalDbService::getFullTransactionSyncPayload(item.entityId);
        if (!current || !movedSinceQueued(item, *current)) {
            continue;
        }
        auto refreshed = LocalDbService::mergePendingPayloads(item.payload, *current);
        store::stampQueuePayload(refreshed, item.payload, mirrored, clock);
        SQLite::Statement refresh(
            db, "UPDATE pending_sync SET payload = ?, created_at = ? WHERE id = ?");
        store::bindAll(refresh, refreshed.dump(), now, item.id);
        refresh.exec();
    }
}

// A transfer deleted before it reached the server: whichever row the delete came through, nothing
// of the pair may go up, and neither row needs anything more.
void cancelTransfer(SQLite::Database& db, const std::string& id) {
    dropItemsOfThePartners(db, id);
    execWithKey(db, "DELETE FROM pending_sync WHERE entity_type = 'transaction' AND entity_id = ?",
                id);
    markTheRowAndItsTransfer(db, id, true);
}

// The fields a transaction's change set: a new row all it carries, a delete "is_deleted", an
// edit those that differ from the row as it was before (all it carries when that is unknown).
std::vector<std::string> fieldsOfTheChange(const std::string& action, const ordered_json& payload,
                                           const std::optional<ordered_json>& rowBefore) {
    if (action == "delete") {
        return {"is_deleted"};
    }
    if (action == "update" && rowBefore) {
        return store::changedFields(*rowBefore, payload);
    }
    return store::carriedFields(payload);
}

// The register orders the rows of one day by created_at: it travels with the create, or the
// server's time of the upload would reorder rows made together.
void addCreatedAt(SQLite::Database& db, const std::string& id, ordered_json& payload) {
    if (payload.contains("created_at")) {
        return;
    }
    SQLite::Statement query(db, "SELECT created_at FROM transactions WHERE id = ?");
    query.bind(1, id);
    if (query.executeStep() && !query.getColumn(0).isNull()) {
        payload["created_at"] = query.getColumn(0).getString();
    }
}

// A transfer reaches the server in its first row's create, from which the server makes the other
// row with the first row's payee, category and memo. An edit of those folded into the create
// before its upload would reach the other row as well, which here kept its own: an item of the
// other row carries them, clocked after the edit.
void keepThePartnersOwnTexts(SQLite::Database& db, const ordered_json& create,
                             const std::vector<std::string>& changed, const std::string& now) {
    const auto partner = create.find("transfer_transaction_id");
    std::vector<std::string> texts;
    for (const auto& name : changed) {
        if (name == "payee" || name == "category" || name == "comment") {
            texts.push_back(name);
        }
    }
    if (partner == create.end() || !partner->is_string() || texts.empty()) {
        return;
    }
    const std::string partnerId = partner->get<std::string>();
    auto payload = LocalDbService::getFullTransactionSyncPayload(partnerId);
    if (!payload) {
        return;
    }
    SQLite::Statement existing(db, "SELECT * FROM pending_sync WHERE entity_type = 'transaction' "
                                   "AND entity_id = ? ORDER BY id");
    store::bindAll(existing, partnerId);
    const auto items = readItems(existing);
    store::stampQueuePayload(*payload, items.empty() ? std::nullopt : items.front().payload, texts,
                             store::nextChangeClock());
    if (items.empty()) {
        store::queueNewEntities("update", "transaction", {{partnerId, payload->dump()}});
        return;
    }
    SQLite::Statement refresh(db,
                              "UPDATE pending_sync SET payload = ?, created_at = ? WHERE id = ?");
    store::bindAll(refresh, payload->dump(), now, items.front().id);
    refresh.exec();
}

struct SurvivorRewrite {
    std::string action;
    std::string payloadText;
    std::string logLine;
};

// What the coalescing rules make of the surviving item; none when the item is cancelled
// (a create that is deleted again before any upload never reaches the server).
std::optional<SurvivorRewrite> coalesce(const std::string& entityType, const std::string& entityId,
                                        const std::string& oldAction, const std::string& newAction,
                                        const std::string& newPayloadText,
                                        const std::string& mergedPayloadText) {
    const std::string subject = "type=" + entityType + " id=" + entityId;
    if (oldAction == "create" && newAction == "delete") {
        return std::nullopt;
    }
    if (oldAction == "create" && newAction == "update") {
        // Merged, so the create keeps what only it carries (the partner of a transfer).
        return SurvivorRewrite{"create", mergedPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " create+update -> create"};
    }
    if (oldAction == "update" && newAction == "update") {
        return SurvivorRewrite{"update", newPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " update+update -> update"};
    }
    if (oldAction == "update" && newAction == "delete") {
        return SurvivorRewrite{"delete", newPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " update+delete -> delete"};
    }
    if (oldAction == newAction) {
        return SurvivorRewrite{newAction, newPayloadText,
                               "SYNC QUEUE REPLACED: " + subject + " action=" + newAction};
    }
    return SurvivorRewrite{newAction, newPayloadText,
                           "SYNC QUEUE FALLBACK: " + subject + " " + oldAction + "+" + newAction +
                               " -> " + newAction};
}

} // namespace

void LocalDbService::addPendingSync(const std::string& action, const std::string& entityId,
                                    const std::string& entityType, const ordered_json& payload,
                                    const std::optional<ordered_json>& rowBefore) {
    const std::string now = localTimestampNow();
    auto& db = database();

    ordered_json effectivePayload = payload;
    if (entityType == "transaction" && action == "update") {
        if (auto full = getFullTransactionSyncPayload(entityId)) {
            effectivePayload = std::move(*full);
        } else {
            devLog("SYNC QUEUE WARNING: full transaction not found for update id=" + entityId);
        }
    }

    store::WriteTransaction transaction(db);
    if (entityType == "transaction" && action == "delete") {
        if (transferNeverUploaded(db, entityId)) {
            cancelTransfer(db, entityId);
            transaction.commit();
            devLog("SYNC QUEUE CANCELLED: type=transaction id=" + entityId +
                   " transfer create+delete");
            return;
        }
        dropItemsOfThePartners(db, entityId);
    }
    const bool isTransaction = entityType == "transaction";
    const auto changed = isTransaction ? fieldsOfTheChange(action, effectivePayload, rowBefore)
                                       : std::vector<std::string>();
    const std::string clock = isTransaction ? store::nextChangeClock() : std::string();
    if (isTransaction && action == "update") {
        refreshItemsOfThePartners(db, entityId, now, changed, clock);
    }
    SQLite::Statement existing(
        db, "SELECT * FROM pending_sync WHERE entity_type = ? AND entity_id = ? ORDER BY id");
    store::bindAll(existing, entityType, entityId);
    const auto items = readItems(existing);
    if (isTransaction) {
        if (action == "create") {
            addCreatedAt(db, entityId, effectivePayload);
        }
        store::stampQueuePayload(
            effectivePayload, items.empty() ? std::nullopt : items.front().payload, changed, clock);
    }
    const std::string payloadText = effectivePayload.dump();

    if (items.empty()) {
        store::queueNewEntities(action, entityType, {{entityId, payloadText}});
        transaction.commit();
        return;
    }

    const PendingSyncItem& survivor = items.front();
    const ordered_json merged = mergePendingPayloads(survivor.payload, effectivePayload);
    const std::string mergedPayloadText = merged.dump();
    if (isTransaction && survivor.action == "create" && action == "update") {
        keepThePartnersOwnTexts(db, merged, changed, now);
    }

    std::vector<std::string> logLines;
    if (items.size() > 1) {
        for (auto duplicate = items.begin() + 1; duplicate != items.end(); ++duplicate) {
            execWithKey(db, "DELETE FROM pending_sync WHERE id = ?", duplicate->id);
        }
        logLines.push_back("SYNC QUEUE CLEANUP: type=" + entityType + " id=" + entityId +
                           " duplicatesRemoved=" + std::to_string(items.size() - 1));
    }

    if (auto rewrite = coalesce(entityType, entityId, survivor.action, action, payloadText,
                                mergedPayloadText)) {
        SQLite::Statement update(
            db, "UPDATE pending_sync SET action = ?, payload = ?, created_at = ? WHERE id = ?");
        store::bindAll(update, rewrite->action, rewrite->payloadText, now, survivor.id);
        update.exec();
        logLines.push_back(std::move(rewrite->logLine));
    } else {
        execWithKey(db, "DELETE FROM pending_sync WHERE id = ?", survivor.id);
        markSynced(entityType, entityId);
        logLines.push_back("SYNC QUEUE CANCELLED: type=" + entityType + " id=" + entityId +
                           " create+delete");
    }
    transaction.commit();
    // Logged once committed, so a rolled-back call never claims a change it did not make.
    for (const auto& line : logLines) {
        devLog(line);
    }
}

std::optional<ordered_json> LocalDbService::getFullTransactionSyncPayload(const std::string& id) {
    SQLite::Statement query(database(), "SELECT * FROM transactions WHERE id = ? LIMIT 1");
    query.bind(1, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    const SqlRow row = store::readRow(query);
    ordered_json payload = ordered_json::object();
    for (const char* column : {"id", "accountid", "transfer_accountid", "transfer_group_id",
                               "transaction_date", "checknumber", "payee", "category"}) {
        payload[column] = store::toJson(valueOf(row, column));
    }
    payload["category_detail"] = nullptr;
    for (const char* column :
         {"comment", "amount", "clr", "transaction_type", "created_at", "updated_at"}) {
        payload[column] = store::toJson(valueOf(row, column));
    }
    payload["is_deleted"] = valueOf(row, "is_deleted") == SqlValue(std::int64_t{1});
    payload["deleted_at"] = store::toJson(valueOf(row, "deleted_at"));
    return payload;
}

ordered_json
LocalDbService::mergePendingPayloads(const std::optional<std::string>& storedPayloadText,
                                     const ordered_json& payload) {
    ordered_json merged = ordered_json::object();
    if (storedPayloadText && !storedPayloadText->empty()) {
        // Text that is not JSON at all throws: the caller's queue transaction rolls back.
        auto stored = ordered_json::parse(*storedPayloadText);
        if (stored.is_object()) {
            merged = std::move(stored);
        }
    }
    merged.update(payload);
    return merged;
}

std::vector<PendingSyncItem> LocalDbService::getPendingSyncItems() {
    SQLite::Statement query(database(), "SELECT * FROM pending_sync ORDER BY CASE entity_type "
                                        "WHEN 'account' THEN 0 ELSE 1 END, id");
    return readItems(query);
}

std::optional<PendingSyncItem> LocalDbService::getPendingSyncItem(std::int64_t id) {
    const store::ReusedStatement query("SELECT * FROM pending_sync WHERE id = ? LIMIT 1");
    query->bind(1, id);
    auto items = readItems(*query);
    if (items.empty()) {
        return std::nullopt;
    }
    return std::move(items.front());
}

void LocalDbService::removePendingSyncItem(std::int64_t id) {
    execReusedWithKey("DELETE FROM pending_sync WHERE id = ?", id);
}

void LocalDbService::markAccountSynced(const std::string& id) {
    markSynced("account", id);
}

void LocalDbService::markTransactionSynced(const std::string& id) {
    markSynced("transaction", id);
}

void LocalDbService::markTransactionUnsynced(const std::string& id) {
    markTheRowAndItsTransfer(database(), id, false);
}

void LocalDbService::markTransactionSyncedUnlessQueued(const std::string& id) {
    execReusedWithKey(std::string("UPDATE transactions SET issync = 1 WHERE id = ?") +
                          withoutQueueItemOfItsOwn,
                      id);
}

void LocalDbService::requeueConfirmedCreateAsUpdate(std::int64_t queueId) {
    auto& db = database();
    store::WriteTransaction transaction(db);
    const auto item = getPendingSyncItem(queueId);
    if (!item || item->entityType != "transaction" || item->action != "create") {
        return;
    }
    auto full = getFullTransactionSyncPayload(item->entityId);
    if (full) {
        store::keepQueueStamps(item->payload, *full);
    }
    SQLite::Statement update(db, "UPDATE pending_sync SET action = ?, payload = ? WHERE id = ?");
    store::bindAll(update, "update", full ? std::optional(full->dump()) : item->payload, queueId);
    update.exec();
    transaction.commit();
    devLog("SYNC QUEUE REOPENED: queueId=" + std::to_string(queueId) +
           " type=transaction id=" + item->entityId + " create confirmed, goes up as update");
}
