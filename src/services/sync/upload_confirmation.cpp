// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/upload_confirmation.h"

#include "common/dev_log.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

#include <string>

namespace {
// Settles each confirmed item against the queue as it stands now, inside one write transaction.
// The stored row is read again and compared with the sent copy by action, payload and creation
// time. An equal row is marked synced and removed, and a differing one stays queued. A missing one
// leads to more work only when it was a transaction's create and that transaction is now deleted.
bool sameContent(const PendingSyncItem& stored, const PendingSyncItem& sent) {
    return stored.action == sent.action && stored.payload == sent.payload &&
           stored.createdAt == sent.createdAt;
}

// False as well when the id has no payload or the payload has no "is_deleted" entry, so neither
// case queues a delete.
bool isDeletedTransaction(const std::string& id) {
    const auto payload = LocalDbService::getFullTransactionSyncPayload(id);
    return payload && payload->value("is_deleted", false);
}

std::string subject(const PendingSyncItem& item) {
    return "queueId=" + std::to_string(item.id) + " type=" + item.entityType +
           " id=" + item.entityId;
}

void markSynced(const ConfirmedItem& item) {
    const PendingSyncItem& sent = item.sent;
    // Every type other than "transaction" is settled as an account.
    if (sent.entityType != "transaction") {
        LocalDbService::markAccountSynced(sent.entityId);
        return;
    }
    LocalDbService::markTransactionSynced(sent.entityId);
    // A change of the partner's own made since has an item of its own and keeps the row unsynced
    // until that is uploaded.
    if (sent.action == "create" && !item.transferPartnerId.empty()) {
        LocalDbService::markTransactionSyncedUnlessQueued(item.transferPartnerId);
    }
}

void settle(const ConfirmedItem& item) {
    const PendingSyncItem& sent = item.sent;
    const auto stored = LocalDbService::getPendingSyncItem(sent.id);
    if (stored && sameContent(*stored, sent)) {
        markSynced(item);
        LocalDbService::removePendingSyncItem(sent.id);
        return;
    }
    if (stored) {
        devLog("SYNC QUEUE KEPT: " + subject(sent) + " changed during its upload");
        if (sent.entityType == "transaction" && sent.action == "create") {
            // The server has the row now; a second create would not edit it.
            LocalDbService::requeueConfirmedCreateAsUpdate(sent.id);
        }
        return;
    }
    // Reached only with the queue row gone. A vanished update, delete or account item needs
    // nothing more here.
    if (sent.entityType == "transaction" && sent.action == "create" &&
        isDeletedTransaction(sent.entityId)) {
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["id"] = sent.entityId;
        LocalDbService::addPendingSync("delete", sent.entityId, "transaction", payload);
        // Deleting it had settled it and its transfer partner as never uploaded.
        LocalDbService::markTransactionUnsynced(sent.entityId);
        devLog("SYNC QUEUE REQUEUED: " + subject(sent) + " deleted during its upload");
    }
}
} // namespace

void settleConfirmedItems(const std::vector<ConfirmedItem>& confirmed) {
    store::WriteTransaction transaction(LocalDbService::database());
    for (const auto& item : confirmed) {
        settle(item);
    }
    // Reached only after every item is settled; an exception from one leaves the loop before the
    // commit.
    transaction.commit();
}

// The closure owns the list, so it can run after the caller's vector is gone.
std::function<void()> settleConfirmedItemsWork(std::vector<ConfirmedItem> confirmed) {
    return [confirmed = std::move(confirmed)] { settleConfirmedItems(confirmed); };
}
