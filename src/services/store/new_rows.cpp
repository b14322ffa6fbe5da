// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/new_rows.h"

#include "common/dev_log.h"
#include "common/local_time.h"
#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace store {

// Writes batches of new register rows and queue items through one prepared statement per batch,
// and enlarges the connection's page cache while a LargeWriteCache lives. The stamps returned here
// follow the order of the input rows, so the caller can pair them by index when it builds the
// payloads for queueNewEntities. All of it uses the calling thread's connection.
std::vector<std::string>
insertNewLocalTransactions(const std::vector<NewLocalTransaction>& rows,
                           std::chrono::system_clock::time_point firstCreatedAt) {
    SQLite::Statement insert(
        LocalDbService::database(),
        "INSERT OR REPLACE INTO transactions (id, accountid, transaction_date, checknumber, payee, "
        "category, comment, amount, balance, clr, source_transfer_name, transfer_accountid, "
        "transfer_group_id, transaction_type, created_at, updated_at, is_deleted, deleted_at, "
        "issync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto createdAt = firstCreatedAt;
    std::vector<std::string> stamps;
    stamps.reserve(rows.size());
    for (const auto& row : rows) {
        const std::string& stamp = stamps.emplace_back(localTimestampAt(createdAt));
        createdAt += std::chrono::microseconds(1);
        // A row starts with balance 0 until the recalculation, without a cleared mark, live, and
        // with issync 0. Its created_at and updated_at are the same stamp.
        bindAll(insert, row.id, row.accountId, row.transactionDate, row.checknumber, row.payee,
                row.category, row.comment, row.amount, 0, nullptr, row.sourceTransferName,
                row.transferAccountId, row.transferGroupId, row.transactionType, stamp, stamp, 0,
                nullptr, 0);
        insert.exec();
        // A stepped statement must be reset before its parameters can be bound again for the next
        // row.
        insert.reset();
    }
    return stamps;
}

void queueNewEntities(const std::string& action, const std::string& entityType,
                      const std::vector<NewQueueItem>& items) {
    // One time is taken for the whole batch, so its items share the same created_at.
    const std::string now = localTimestampNow();
    SQLite::Statement insert(LocalDbService::database(),
                             "INSERT INTO pending_sync (entity_type, entity_id, action, payload, "
                             "created_at) VALUES (?, ?, ?, ?, ?)");
    for (const auto& item : items) {
        bindAll(insert, entityType, item.entityId, action, item.payloadText, now);
        insert.exec();
        insert.reset();
        devLog("SYNC QUEUE INSERT: type=" + entityType + " id=" + item.entityId +
               " action=" + action);
    }
}

namespace {
// In KiB, as a negative cache_size takes it.
constexpr std::int64_t largeWriteCacheKiB = 256 * 1024;
} // namespace

// The old size is read before it is changed, as the destructor needs it. SQLite takes a negative
// cache_size as KiB, so 256 * 1024 gives -262144, which is 256 MiB.
LargeWriteCache::LargeWriteCache()
    : previousSize(LocalDbService::database().execAndGet("PRAGMA cache_size").getInt64()) {
    LocalDbService::database().exec("PRAGMA cache_size = -" + std::to_string(largeWriteCacheKiB));
}

// Writes the earlier value back with its sign, so a size in pages or in KiB keeps its meaning. An
// error is only logged, because an exception leaving a destructor would end the program.
LargeWriteCache::~LargeWriteCache() {
    try {
        LocalDbService::database().exec("PRAGMA cache_size = " + std::to_string(previousSize));
    } catch (const std::exception& error) {
        devLog(std::string("STORE: restoring the page cache size failed: ") + error.what());
    }
}

} // namespace store
