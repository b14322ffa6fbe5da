// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/sync/batch_sync_result.h"

#include <QCoroTask>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

// The decoded download answer, shared read-only. Freeing a whole history takes longer than a frame,
// so the last holder's release frees it on a worker thread.
using SyncAnswer = std::shared_ptr<const nlohmann::json>;

// Called while downloaded transactions are written: rows written so far, of the total. First with
// zero written, then after each chunk.
using SaveProgress = std::function<void(std::size_t written, std::size_t total)>;

// The order of a sync: upload the pending queue, then, only when all of it was confirmed,
// download what changed on the server since the last download and write it locally. Every read
// that decides a write and every write runs on the store thread, between the window's changes.
class SyncService {
public:
    SyncService() = delete;

    // Uploads every item of the queue as read at the start: account items one request each,
    // transaction items in batches of at most 50. Stops at the first failure (logged) and returns
    // false; true when every item was confirmed and removed. Only a failure to read the queue is
    // raised. The rows of confirmed batches whose fields the server kept newer values of go to
    // `onSuperseded`, batch by batch.
    static QCoro::Task<bool> pushPendingSyncQueue(SupersededRowsSink onSuperseded = {});

    // pushPendingSyncQueue, then pullServerChanges. Raises GeneralError "Pending changes could not
    // be uploaded. The sync queue was not cleared." when the upload was incomplete (no download
    // then), and every failure of the download unchanged. Returns the download answer.
    static QCoro::Task<SyncAnswer> fullSync(SaveProgress onProgress = {},
                                            SupersededRowsSink onSuperseded = {});

    // Downloads the changes since "last_sync_timestamp" (everything when absent), writes accounts
    // and then transactions, the latter in chunks that are each a piece of store work of their
    // own, and stores the answer's "server_time" only after both were written.
    static QCoro::Task<SyncAnswer> pullServerChanges(SaveProgress onProgress = {});
};
