// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/transfer_queue_items.h"

#include "services/store/change_clock.h"
#include "services/store/local_db_service.h"
#include "services/store/new_rows.h"
#include "services/store/queue_statements.h"
#include "services/store/queued_field_clocks.h"

namespace store {

using nlohmann::ordered_json;

namespace {
// The rows of the transfer that the row ?1 belongs to, itself included; none outside a transfer.
constexpr const char* rowsOfItsTransfer =
    "SELECT id FROM transactions WHERE transfer_group_id <> '' AND transfer_group_id = "
    "(SELECT transfer_group_id FROM transactions WHERE id = ?1)";

// Whether the row's date or amount differ from what its queued item carries.
bool movedSinceQueued(const PendingSyncItem& item, const ordered_json& current) {
    const auto queued = ordered_json::parse(item.payload.value_or("{}"), nullptr, false);
    return !queued.is_object() ||
           queued.value("transaction_date", ordered_json()) != current["transaction_date"] ||
           queued.value("amount", ordered_json()) != current["amount"];
}
} // namespace

// Sets the synced mark of the row ?1 and of the other row of its transfer.
void markTheRowAndItsTransfer(SQLite::Database& db, const std::string& id, bool synced) {
    SQLite::Statement update(db, std::string("UPDATE transactions SET issync = ?2 WHERE id = ?1 OR "
                                             "id IN (") +
                                     rowsOfItsTransfer + ")");
    bindAll(update, id, synced ? 1 : 0);
    update.exec();
}

// A transfer reaches the server only in the create item of its first row, which carries the
// partner: while that item is queued, the server has neither row.
bool transferNeverUploaded(SQLite::Database& db, const std::string& id) {
    SQLite::Statement query(db,
                            std::string("SELECT 1 FROM pending_sync WHERE entity_type = "
                                        "'transaction' AND action = 'create' AND entity_id IN (") +
                                rowsOfItsTransfer + ") LIMIT 1");
    bindAll(query, id);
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
    bindAll(partners, id);
    for (const auto& item : readQueueItems(partners)) {
        const auto current = LocalDbService::getFullTransactionSyncPayload(item.entityId);
        if (!current || !movedSinceQueued(item, *current)) {
            continue;
        }
        auto refreshed = LocalDbService::mergePendingPayloads(item.payload, *current);
        stampQueuePayload(refreshed, item.payload, mirrored, clock);
        SQLite::Statement refresh(
            db, "UPDATE pending_sync SET payload = ?, created_at = ? WHERE id = ?");
        bindAll(refresh, refreshed.dump(), now, item.id);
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
    bindAll(existing, partnerId);
    const auto items = readQueueItems(existing);
    stampQueuePayload(*payload, items.empty() ? std::nullopt : items.front().payload, texts,
                      nextChangeClock());
    if (items.empty()) {
        queueNewEntities("update", "transaction", {{partnerId, payload->dump()}});
        return;
    }
    SQLite::Statement refresh(db,
                              "UPDATE pending_sync SET payload = ?, created_at = ? WHERE id = ?");
    bindAll(refresh, payload->dump(), now, items.front().id);
    refresh.exec();
}

} // namespace store
