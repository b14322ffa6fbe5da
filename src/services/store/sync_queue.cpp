// SPDX-License-Identifier: GPL-3.0-or-later
// The pending sync queue: one item per changed account or transaction, later changes folded into
// the earlier item so the upload sends each entity once with its latest content.

#include "common/dev_log.h"
#include "common/local_time.h"
#include "services/store/change_clock.h"
#include "services/store/local_db_service.h"
#include "services/store/new_rows.h"
#include "services/store/queue_statements.h"
#include "services/store/queued_field_clocks.h"
#include "services/store/reused_statement.h"
#include "services/store/sql_support.h"
#include "services/store/transfer_queue_items.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

using nlohmann::ordered_json;

// A statement of one key through the connection's kept statement, for the statements the
// upload's confirmations run for every item.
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
    // For an entity type other than these two there is no statement, and the call does nothing.
    const char* sql = entityType == "transaction"
                          ? "UPDATE transactions SET issync = 1 WHERE id = ?"
                      : entityType == "account" ? "UPDATE accounts SET issync = 1 WHERE id = ?"
                                                : nullptr;
    if (sql) {
        execReusedWithKey(sql, id);
    }
}

// The fields a transaction's change set: a new row all it carries, a delete "is_deleted", an
// edit those that differ from the row as it was before (all it carries when that is unknown).
std::vector<std::string> fieldsOfTheChange(const std::string& action, const ordered_json& payload,
                                           const std::optional<ordered_json>& rowBefore) {
    // A delete names this one field whatever else its payload carries.
    if (action == "delete") {
        return {"is_deleted"};
    }
    if (action == "update" && rowBefore) {
        return store::changedFields(*rowBefore, payload);
    }
    // Reached by a create, and by an update whose earlier row was not passed in.
    return store::carriedFields(payload);
}

// The register orders the rows of one day by created_at: it travels with the create, or the
// server's time of the upload would reorder rows made together.
void addCreatedAt(SQLite::Database& db, const std::string& id, ordered_json& payload) {
    // A time the caller supplied wins over the stored one.
    if (payload.contains("created_at")) {
        return;
    }
    SQLite::Statement query(db, "SELECT created_at FROM transactions WHERE id = ?");
    query.bind(1, id);
    // With no such row, or a null time in it, the payload stays without the key.
    if (query.executeStep() && !query.getColumn(0).isNull()) {
        payload["created_at"] = query.getColumn(0).getString();
    }
}

// The new content of the kept queue item. The log line travels with it because it may be written
// only after the commit.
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
    // Both actions matter here: deleting an entity whose queued item is an update must still reach
    // the server, so only create+delete cancels.
    if (oldAction == "create" && newAction == "delete") {
        return std::nullopt;
    }
    if (oldAction == "create" && newAction == "update") {
        // Merged, so the create keeps what only it carries (the partner of a transfer).
        return SurvivorRewrite{"create", mergedPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " create+update -> create"};
    }
    // The new payload replaces the old one without merging. For a transaction it is normally the
    // full current row, which already holds the earlier edit.
    if (oldAction == "update" && newAction == "update") {
        return SurvivorRewrite{"update", newPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " update+update -> update"};
    }
    if (oldAction == "update" && newAction == "delete") {
        return SurvivorRewrite{"delete", newPayloadText,
                               "SYNC QUEUE COALESCED: " + subject + " update+delete -> delete"};
    }
    // Catches create+create and delete+delete; update+update has returned above.
    if (oldAction == newAction) {
        return SurvivorRewrite{newAction, newPayloadText,
                               "SYNC QUEUE REPLACED: " + subject + " action=" + newAction};
    }
    // The newest action wins for the remaining pairs, for example delete+create becomes create.
    return SurvivorRewrite{newAction, newPayloadText,
                           "SYNC QUEUE FALLBACK: " + subject + " " + oldAction + "+" + newAction +
                               " -> " + newAction};
}

} // namespace

// Queues one change in a single write transaction: settle the payload, deal with the other side of
// a transfer, stamp the fields and clock, then insert a new item or fold into the oldest existing
// one. Each path that ends normally commits before it returns or logs. For a transaction update
// the row must already hold the new values, since the payload is read back from the table.
void LocalDbService::addPendingSync(const std::string& action, const std::string& entityId,
                                    const std::string& entityType, const ordered_json& payload,
                                    const std::optional<ordered_json>& rowBefore) {
    const std::string now = localTimestampNow();
    auto& db = database();

    ordered_json effectivePayload = payload;
    // A later update replaces an earlier queued one whole, so a payload with only the edited
    // fields would lose the previous edit. When the row is not found, the caller's payload is used
    // as it came.
    if (entityType == "transaction" && action == "update") {
        if (auto full = getFullTransactionSyncPayload(entityId)) {
            effectivePayload = std::move(*full);
        } else {
            devLog("SYNC QUEUE WARNING: full transaction not found for update id=" + entityId);
        }
    }

    store::WriteTransaction transaction(db);
    if (entityType == "transaction" && action == "delete") {
        // When this holds, the call ends here and no delete is queued.
        if (store::transferNeverUploaded(db, entityId)) {
            store::cancelTransfer(db, entityId);
            transaction.commit();
            devLog("SYNC QUEUE CANCELLED: type=transaction id=" + entityId +
                   " transfer create+delete");
            return;
        }
        store::dropItemsOfThePartners(db, entityId);
    }
    const bool isTransaction = entityType == "transaction";
    // Worked out before addCreatedAt runs, so a created_at filled in from the row is not counted
    // among the fields of a create.
    const auto changed = isTransaction ? fieldsOfTheChange(action, effectivePayload, rowBefore)
                                       : std::vector<std::string>();
    // One clock value serves the whole change: it is handed to the partners' refresh and to this
    // item's stamp alike. Accounts get neither clock nor changed fields.
    const std::string clock = isTransaction ? store::nextChangeClock() : std::string();
    if (isTransaction && action == "update") {
        store::refreshItemsOfThePartners(db, entityId, now, changed, clock);
    }
    // Ordered by id so that the first item is the oldest, which the code below keeps as the
    // survivor.
    SQLite::Statement existing(
        db, "SELECT * FROM pending_sync WHERE entity_type = ? AND entity_id = ? ORDER BY id");
    store::bindAll(existing, entityType, entityId);
    const auto items = store::readQueueItems(existing);
    if (isTransaction) {
        if (action == "create") {
            addCreatedAt(db, entityId, effectivePayload);
        }
        // Must come before the dump below, because that text is what gets stored. The oldest
        // item's payload is passed along, or none when nothing is queued yet.
        store::stampQueuePayload(
            effectivePayload, items.empty() ? std::nullopt : items.front().payload, changed, clock);
    }
    const std::string payloadText = effectivePayload.dump();

    if (items.empty()) {
        store::queueNewEntities(action, entityType, {{entityId, payloadText}});
        transaction.commit();
        return;
    }

    // The survivor keeps its id and so its place in the upload order, even though its created_at
    // is set to the time of this change.
    const PendingSyncItem& survivor = items.front();
    // Merged on every fold, although only create+update uses the result. Stored text that is not
    // JSON therefore stops any later change to the entity, a delete included.
    const ordered_json merged = mergePendingPayloads(survivor.payload, effectivePayload);
    const std::string mergedPayloadText = merged.dump();
    if (isTransaction && survivor.action == "create" && action == "update") {
        store::keepThePartnersOwnTexts(db, merged, changed, now);
    }

    std::vector<std::string> logLines;
    if (items.size() > 1) {
        // With items 4, 7 and 9 for one entity, 4 survives, 7 and 9 are deleted, and the log
        // reports duplicatesRemoved=2.
        for (auto duplicate = items.begin() + 1; duplicate != items.end(); ++duplicate) {
            store::execWithKey(db, "DELETE FROM pending_sync WHERE id = ?", duplicate->id);
        }
        logLines.push_back("SYNC QUEUE CLEANUP: type=" + entityType + " id=" + entityId +
                           " duplicatesRemoved=" + std::to_string(items.size() - 1));
    }

    // A queued create followed by an update stays a create with the merged payload; followed by a
    // delete it yields nothing, and the item is removed in the else branch.
    if (auto rewrite = coalesce(entityType, entityId, survivor.action, action, payloadText,
                                mergedPayloadText)) {
        SQLite::Statement update(
            db, "UPDATE pending_sync SET action = ?, payload = ?, created_at = ? WHERE id = ?");
        store::bindAll(update, rewrite->action, rewrite->payloadText, now, survivor.id);
        update.exec();
        logLines.push_back(std::move(rewrite->logLine));
    } else {
        store::execWithKey(db, "DELETE FROM pending_sync WHERE id = ?", survivor.id);
        // With its item gone the row has nothing left to upload, so it must not stay marked as
        // unsynced.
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

// Builds the payload from the stored row, rows marked deleted included; none when the id is
// unknown. ordered_json keeps insertion order, so the two column lists and the lines between them
// fix the key order of the text.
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
    // Set to null for every row; it is not read from the table.
    payload["category_detail"] = nullptr;
    for (const char* column :
         {"comment", "amount", "clr", "transaction_type", "created_at", "updated_at"}) {
        payload[column] = store::toJson(valueOf(row, column));
    }
    // The column holds an integer but the payload carries a boolean: 1 becomes true, while 0 or
    // null becomes false.
    payload["is_deleted"] = valueOf(row, "is_deleted") == SqlValue(std::int64_t{1});
    payload["deleted_at"] = store::toJson(valueOf(row, "deleted_at"));
    return payload;
}

ordered_json
LocalDbService::mergePendingPayloads(const std::optional<std::string>& storedPayloadText,
                                     const ordered_json& payload) {
    // Missing or empty stored text, and valid JSON that is not an object, all count as an empty
    // object, leaving just the new payload.
    ordered_json merged = ordered_json::object();
    if (storedPayloadText && !storedPayloadText->empty()) {
        // Text that is not JSON at all throws: the caller's queue transaction rolls back.
        auto stored = ordered_json::parse(*storedPayloadText);
        if (stored.is_object()) {
            merged = std::move(stored);
        }
    }
    // Top-level keys of the new payload win, nulls included, and a nested object is replaced
    // whole. Stored {"amount":500,"payee":"A"} updated with {"amount":700} gives
    // {"amount":700,"payee":"A"}.
    merged.update(payload);
    return merged;
}

std::vector<PendingSyncItem> LocalDbService::getPendingSyncItems() {
    // Accounts come first, so an account queued after its own transactions is still listed before
    // them. Within each group the oldest id leads.
    SQLite::Statement query(database(), "SELECT * FROM pending_sync ORDER BY CASE entity_type "
                                        "WHEN 'account' THEN 0 ELSE 1 END, id");
    return store::readQueueItems(query);
}

std::optional<PendingSyncItem> LocalDbService::getPendingSyncItem(std::int64_t id) {
    const store::ReusedStatement query("SELECT * FROM pending_sync WHERE id = ? LIMIT 1");
    query->bind(1, id);
    auto items = store::readQueueItems(*query);
    if (items.empty()) {
        return std::nullopt;
    }
    return std::move(items.front());
}

// Removes only the queue item; the issync flag of its row is left for the mark methods below.
void LocalDbService::removePendingSyncItem(std::int64_t id) {
    execReusedWithKey("DELETE FROM pending_sync WHERE id = ?", id);
}

void LocalDbService::markAccountSynced(const std::string& id) {
    markSynced("account", id);
}

// Sets the flag even if a change to the row is still queued; markTransactionSyncedUnlessQueued is
// the variant that checks.
void LocalDbService::markTransactionSynced(const std::string& id) {
    markSynced("transaction", id);
}

void LocalDbService::markTransactionUnsynced(const std::string& id) {
    store::markTheRowAndItsTransfer(database(), id, false);
}

void LocalDbService::markTransactionSyncedUnlessQueued(const std::string& id) {
    // The check and the update are one statement, so no queued change can slip in between them. If
    // the row has an item of its own, nothing is updated and the flag keeps its value.
    execReusedWithKey(std::string("UPDATE transactions SET issync = 1 WHERE id = ?") +
                          withoutQueueItemOfItsOwn,
                      id);
}

// Turns a create that the server has confirmed, but whose item is still queued, into an update
// with the row's current content. The item keeps its id and created_at.
void LocalDbService::requeueConfirmedCreateAsUpdate(std::int64_t queueId) {
    auto& db = database();
    store::WriteTransaction transaction(db);
    const auto item = getPendingSyncItem(queueId);
    // Leaves without a commit, as nothing has been written: the item is gone, belongs to an
    // account, or is no longer a create.
    if (!item || item->entityType != "transaction" || item->action != "create") {
        return;
    }
    auto full = getFullTransactionSyncPayload(item->entityId);
    if (full) {
        // The payload rebuilt from the row has no queue stamps of its own, so they are taken over
        // from the old payload before it is replaced.
        store::keepQueueStamps(item->payload, *full);
    }
    SQLite::Statement update(db, "UPDATE pending_sync SET action = ?, payload = ? WHERE id = ?");
    // If the row no longer exists, the old payload text is kept and only the action changes.
    store::bindAll(update, "update", full ? std::optional(full->dump()) : item->payload, queueId);
    update.exec();
    transaction.commit();
    devLog("SYNC QUEUE REOPENED: queueId=" + std::to_string(queueId) +
           " type=transaction id=" + item->entityId + " create confirmed, goes up as update");
}
