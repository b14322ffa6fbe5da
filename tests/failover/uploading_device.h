// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "api_client.h"

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

// One device of an account owner that keeps making changes and uploads them the way the
// program's sync does (SyncService::pushPendingSyncQueue, TransactionBatch): each change is a
// queue item with a queue id of its own; an upload sends the oldest items, at most 50, as one
// batch; only an answer that confirms exactly the queue ids sent takes them off the queue, and
// after anything else the next upload sends them again with the same queue ids, transaction ids
// and payloads. The payloads come from the program's own rules.
class UploadingDevice {
public:
    UploadingDevice(ApiClient client, std::vector<std::string> accountIds, unsigned seed);

    // A change the user makes: a new row, a new transfer, or an edit of an uploaded row's amount.
    void makeChange();
    // One upload run. False when it was not confirmed; the items stay queued.
    bool upload();
    bool hasQueuedChanges() const { return !queue.empty(); }
    // Why the last upload was not confirmed: the status and body, or why there was no answer.
    const std::string& lastFailure() const { return failure; }

    // Every row the device made, by id, with the amount of its last change, and what the rows
    // of each account add up to. Once the queue is empty, the server must hold exactly these.
    const std::map<std::string, std::int64_t>& rowAmounts() const { return amounts; }
    std::map<std::string, std::int64_t> accountTotals() const;

private:
    struct QueueItem {
        std::int64_t queueId;
        nlohmann::ordered_json operation;
        std::string editableRow; // the manual row it creates or edits; empty for a transfer
    };

    void queueNewRow(bool transfer);
    void queueEdit(const std::string& rowId);
    bool confirms(const ApiClient::Answer& answer, std::vector<std::int64_t> sent) const;

    ApiClient client;
    std::vector<std::string> accountIds;
    std::mt19937 random;
    std::int64_t nextQueueId = 1;
    std::deque<QueueItem> queue;
    std::map<std::string, std::int64_t> amounts;
    std::map<std::string, std::string> accountOfRow;
    std::vector<std::string> editable; // uploaded manual rows without a queued change
    std::string failure;
};
