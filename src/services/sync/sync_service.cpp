// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/sync_service.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/queue_payload.h"
#include "services/sync/transaction_batch.h"
#include "services/sync/upload_confirmation.h"

#include <QThreadPool>
#include <functional>
#include <string>

namespace {
std::string itemFailureLine(const PendingSyncItem& item, const std::exception& error) {
    return "Failed syncing queue item: queueId=" + std::to_string(item.id) +
           ", entityType=" + item.entityType + ", entityId=" + item.entityId +
           ", action=" + item.action + ", error=" + errorText(error);
}

// Wraps the single item in a list so that accounts are settled by the same work as a transaction
// batch. An account has no transfer partner, hence the empty id.
std::function<void()> settleAccountItemWork(const PendingSyncItem& item) {
    std::vector<ConfirmedItem> confirmed;
    confirmed.push_back({.sent = item, .transferPartnerId = {}});
    return settleConfirmedItemsWork(std::move(confirmed));
}

// An item that is not a transaction: only accounts are known. Logs and returns false on failure.
QCoro::Task<bool> uploadAccountItem(PendingSyncItem item) {
    try {
        if (item.entityType != "account") {
            throw GeneralError("Unsupported sync entity type: " + item.entityType);
        }
        // Read before the action is looked at, so a delete also needs a payload that parses,
        // although only its entity id is sent.
        const nlohmann::ordered_json payload = queuePayloadObject(item);
        if (item.action == "delete") {
            co_await ApiService::deleteAccount(item.entityId);
        } else {
            // Every action other than "delete" ends up here; create and update are not told apart.
            co_await ApiService::upsertAccount(payload);
        }
        // Reached only when the request returned without throwing, so a refused item is never
        // settled. A failure of the settling itself is caught below as well and stops the upload.
        co_await onStoreThread(settleAccountItemWork(item));
    } catch (const std::exception& error) {
        devLog(itemFailureLine(item, error));
        co_return false;
    }
    co_return true;
}

// Returns a reference, either to the shared empty list or into the answer, so a large list is not
// copied. The caller must keep the answer alive for as long as it uses the result.
const nlohmann::json& listOrEmpty(const nlohmann::json& answer, const char* key) {
    static const nlohmann::json emptyList = nlohmann::json::array();
    const auto found = answer.find(key);
    return found == answer.end() || found->is_null() ? emptyList : *found;
}

// The deleter runs on whichever thread drops the last reference, and there it only queues the
// delete on the global thread pool. The answer is moved into the new object, not copied.
SyncAnswer shareWithReleaseOffThread(nlohmann::json answer) {
    return SyncAnswer(new nlohmann::json(std::move(answer)), [](const nlohmann::json* released) {
        QThreadPool::globalInstance()->start([released] { delete released; });
    });
}

// The download's writes, as work for the store thread. Each holds the shared answer, never a copy
// of it.
std::function<void()> saveAccountsWork(SyncAnswer answer) {
    return [answer] { LocalDbService::saveAccounts(listOrEmpty(*answer, "accounts")); };
}

// The work returns the index at which the next chunk starts, which pullServerChanges passes back
// in as start. Capturing the shared pointer by value keeps the list alive while the work waits its
// turn.
std::function<std::size_t()> saveTransactionChunkWork(SyncAnswer answer, std::size_t start) {
    return [answer, start] {
        return LocalDbService::saveTransactionChunk(listOrEmpty(*answer, "transactions"), start,
                                                    &storeThreadHasWaitingWork);
    };
}

std::optional<std::string> readLastSyncTimestamp() {
    return LocalDbService::getAppState(AppStateKey::lastSyncTimestamp);
}

// The work owns its copy of the time, since it runs on another thread than the one that read the
// answer.
std::function<void()> storeLastSyncTimestampWork(std::string serverTime) {
    return
        [serverTime] { LocalDbService::setAppState(AppStateKey::lastSyncTimestamp, serverTime); };
}
} // namespace

QCoro::Task<bool> SyncService::pushPendingSyncQueue(SupersededRowsSink onSuperseded) {
    const std::vector<PendingSyncItem> items =
        co_await onStoreThread(&LocalDbService::getPendingSyncItems);
    // Each co_await stands in its own statement: GCC 12 has crashed on one inside a condition.
    TransactionBatch batch(std::move(onSuperseded));
    for (const auto& item : items) {
        if (item.entityType != "transaction") {
            // Transactions gathered so far go out before this item, which keeps the order of the
            // queue across both ways of sending. A queue of T1, T2, A1, T3, where A1 is an
            // account, gives the batch T1 and T2, then A1, then the batch T3.
            const bool batchSent = co_await batch.flush();
            if (!batchSent) {
                co_return false;
            }
            const bool itemSent = co_await uploadAccountItem(item);
            if (!itemSent) {
                co_return false;
            }
            continue;
        }
        try {
            batch.add(item);
        } catch (const std::exception& error) {
            devLog("Failed preparing transaction batch item: queueId=" + std::to_string(item.id) +
                   ", entityId=" + item.entityId + ", action=" + item.action +
                   ", error=" + errorText(error));
            // Transactions added before the failing one are not sent either: the batch goes away
            // with this coroutine, and none of them has been settled.
            co_return false;
        }
        if (batch.isFull()) {
            const bool batchSent = co_await batch.flush();
            if (!batchSent) {
                co_return false;
            }
        }
    }
    // Sends the last, partly filled batch. With nothing gathered flush returns true without a
    // request, so an empty queue counts as uploaded.
    const bool lastBatchSent = co_await batch.flush();
    co_return lastBatchSent;
}

QCoro::Task<SyncAnswer> SyncService::fullSync(SaveProgress onProgress,
                                              SupersededRowsSink onSuperseded) {
    const bool uploaded = co_await pushPendingSyncQueue(std::move(onSuperseded));
    if (!uploaded) {
        // The upload reports only true or false; the cause was written to the log where it
        // occurred.
        throw GeneralError(
            "Pending changes could not be uploaded. The sync queue was not cleared.");
    }
    SyncAnswer answer = co_await pullServerChanges(std::move(onProgress));
    co_return answer;
}

// Nothing is rolled back on a failure: accounts and chunks already written stay. The stored
// timestamp is then still the old one, so the next run asks for the changes since the same point
// and writes those rows again.
QCoro::Task<SyncAnswer> SyncService::pullServerChanges(SaveProgress onProgress) {
    const auto lastSync = co_await onStoreThread(&readLastSyncTimestamp);
    devLog("SYNC PULL: lastSync=" + lastSync.value_or("null"));
    nlohmann::json downloaded = co_await ApiService::getSyncData(lastSync);
    const SyncAnswer shared = shareWithReleaseOffThread(std::move(downloaded));
    const nlohmann::json& answer = *shared;

    // Both references point into the answer (or to the static empty list) and are used across
    // several co_awaits; the local shared pointer keeps them valid until the coroutine ends.
    const nlohmann::json& accounts = listOrEmpty(answer, "accounts");
    const nlohmann::json& transactions = listOrEmpty(answer, "transactions");
    devLog("SYNC PULL: response decoded. accounts=" + std::to_string(accounts.size()) +
           ", transactions=" + std::to_string(transactions.size()));
    co_await onStoreThread(saveAccountsWork(shared));

    const std::size_t total = transactions.size();
    devLog("SYNC PULL: starting transaction save (" + std::to_string(total) + " records)...");
    if (onProgress) {
        onProgress(0, total);
    }
    // The loop advances only by what each chunk returns, so every chunk has to return a larger
    // index than it was given. With 5 records and chunks returning 2, 4 and 5, the starts are 0, 2
    // and 4.
    for (std::size_t written = 0; written < total;) {
        // Each chunk is a piece of store work of its own, so the window's changes take their
        // turn between two chunks.
        written = co_await onStoreThread(saveTransactionChunkWork(shared, written));
        if (onProgress) {
            onProgress(written, total);
        }
    }
    // The running balances the server moved without sending their rows.
    co_await onStoreThread(&LocalDbService::recalculateDownloadedBalances);

    // Without a server time, or with null, the stored timestamp stays as it is and the pull still
    // succeeds.
    const auto serverTime = answer.find("server_time");
    if (serverTime != answer.end() && !serverTime->is_null()) {
        if (!serverTime->is_string()) {
            throw MalformedAnswerError(std::string("Invalid sync response: \"server_time\" is ") +
                                       serverTime->type_name() + ", not a text");
        }
        co_await onStoreThread(storeLastSyncTimestampWork(serverTime->get<std::string>()));
    }
    co_return shared;
}
