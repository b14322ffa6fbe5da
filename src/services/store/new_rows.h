// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/new_local_transaction.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace store {

// New register rows and the queue items of new entities, many at a time with each statement
// prepared once: an import writes 100,000 rows, and preparing the statements again for every row
// cost more than writing it. Both run inside the caller's transaction, if any; balances are the
// caller's next step (recalculateFrom).

// The rows are created one microsecond apart, in the order given, from `firstCreatedAt`: the
// register orders the rows of one day (after deposits first) by created_at, so rows written
// together keep their order there, where equal stamps left it to the random ids. Returns each
// row's created_at, which its create item carries to the server.
std::vector<std::string> insertNewLocalTransactions(
    const std::vector<NewLocalTransaction>& rows,
    std::chrono::system_clock::time_point firstCreatedAt = std::chrono::system_clock::now());

// Queue items of entities that have none yet (rows just made, with fresh ids): nothing is looked
// up to merge into.
struct NewQueueItem {
    std::string entityId;
    std::string payloadText;
};
void queueNewEntities(const std::string& action, const std::string& entityType,
                      const std::vector<NewQueueItem>& items);

// A larger page cache on this thread's connection for the life of one large write. A transaction
// of 100,000 new rows and their queue items outgrows SQLite's default cache of 2 MB, which then
// spills pages into the WAL before the commit and reads evicted index pages back from the file:
// most of such an import's time went to those reads and writes.
class LargeWriteCache {
public:
    LargeWriteCache();
    ~LargeWriteCache();
    LargeWriteCache(const LargeWriteCache&) = delete;
    LargeWriteCache& operator=(const LargeWriteCache&) = delete;

private:
    std::int64_t previousSize;
};

} // namespace store
