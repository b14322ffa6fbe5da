#include "services/sync/sync_service.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/queue_payload.h"
#include "services/sync/transaction_batch.h"
#include "services/sync/upload_confirmation.h"

#include <QCoroTimer>
#include <QThreadPool>
#include <chrono>
#include <string>

namespace {
std::string itemFailureLine(const PendingSyncItem& item, const std::exception& error) {
    return "Failed syncing queue item: queueId=" + std::to_string(item.id) +
           ", entityType=" + item.entityType + ", entityId=" + item.entityId +
           ", action=" + item.action + ", error=" + errorText(error);
}

// An item that is not a transaction: only accounts are known. Logs and returns false on failure.
QCoro::Task<bool> uploadAccountItem(PendingSyncItem item) {
    try {
        if (item.entityType != "account") {
            throw GeneralError("Unsupported sync entity type: " + item.entityType);
        }
        const nlohmann::ordered_json payload = queuePayloadObject(item);
        if (item.action == "delete") {
            co_await ApiService::deleteAccount(item.entityId);
        } else {
            co_await ApiService::upsertAccount(payload);
        }
        confirmUploadedItem(item, [&item] { LocalDbService::markAccountSynced(item.entityId); });
    } catch (const std::exception& error) {
        devLog(itemFailureLine(item, error));
        co_return false;
    }
    co_return true;
}

const nlohmann::json& listOrEmpty(const nlohmann::json& answer, const char* key) {
    static const nlohmann::json emptyList = nlohmann::json::array();
    const auto found = answer.find(key);
    return found == answer.end() || found->is_null() ? emptyList : *found;
}

SyncAnswer shareWithReleaseOffThread(nlohmann::json answer) {
    return SyncAnswer(new nlohmann::json(std::move(answer)), [](const nlohmann::json* released) {
        QThreadPool::globalInstance()->start([released] { delete released; });
    });
}

// Lets the window paint and handle input between two pieces of long work.
QCoro::Task<> letEventLoopRun() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
} // namespace

QCoro::Task<bool> SyncService::pushPendingSyncQueue() {
    const std::vector<PendingSyncItem> items = LocalDbService::getPendingSyncItems();
    // Each co_await stands in its own statement: GCC 12 has crashed on one inside a condition.
    TransactionBatch batch;
    for (const auto& item : items) {
        if (item.entityType != "transaction") {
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
            co_return false;
        }
        if (batch.isFull()) {
            const bool batchSent = co_await batch.flush();
            if (!batchSent) {
                co_return false;
            }
        }
    }
    const bool lastBatchSent = co_await batch.flush();
    co_return lastBatchSent;
}

QCoro::Task<SyncAnswer> SyncService::fullSync(SaveProgress onProgress) {
    const bool uploaded = co_await pushPendingSyncQueue();
    if (!uploaded) {
        throw GeneralError(
            "Pending changes could not be uploaded. The sync queue was not cleared.");
    }
    SyncAnswer answer = co_await pullServerChanges(std::move(onProgress));
    co_return answer;
}

QCoro::Task<SyncAnswer> SyncService::pullServerChanges(SaveProgress onProgress) {
    const auto lastSync = LocalDbService::getAppState(AppStateKey::lastSyncTimestamp);
    devLog("SYNC PULL: lastSync=" + lastSync.value_or("null"));
    nlohmann::json downloaded = co_await ApiService::getSyncData(lastSync);
    const SyncAnswer shared = shareWithReleaseOffThread(std::move(downloaded));
    const nlohmann::json& answer = *shared;

    const nlohmann::json& accounts = listOrEmpty(answer, "accounts");
    const nlohmann::json& transactions = listOrEmpty(answer, "transactions");
    devLog("SYNC PULL: response decoded. accounts=" + std::to_string(accounts.size()) +
           ", transactions=" + std::to_string(transactions.size()));
    LocalDbService::saveAccounts(accounts);

    const std::size_t total = transactions.size();
    devLog("SYNC PULL: starting transaction save (" + std::to_string(total) + " records)...");
    if (onProgress) {
        onProgress(0, total);
    }
    for (std::size_t written = 0; written < total;) {
        written = LocalDbService::saveTransactionChunk(transactions, written);
        if (onProgress) {
            onProgress(written, total);
        }
        if (written < total) {
            co_await letEventLoopRun();
        }
    }

    const auto serverTime = answer.find("server_time");
    if (serverTime != answer.end() && !serverTime->is_null()) {
        if (!serverTime->is_string()) {
            throw MalformedAnswerError(std::string("Invalid sync response: \"server_time\" is ") +
                                       serverTime->type_name() + ", not a text");
        }
        LocalDbService::setAppState(AppStateKey::lastSyncTimestamp, serverTime->get<std::string>());
    }
    co_return shared;
}
