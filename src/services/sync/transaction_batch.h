// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/pending_sync_item.h"
#include "services/sync/batch_sync_result.h"
#include "services/sync/upload_confirmation.h"

#include <QCoroTask>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

// The open batch of one upload run: transaction queue items gathered into batch operations until
// they are sent together with ApiService::syncTransactionBatch.
class TransactionBatch {
public:
    static constexpr std::size_t maximumSize = 50;

    TransactionBatch() = default;
    // Each confirmed batch's superseded rows go to `onSuperseded`.
    explicit TransactionBatch(SupersededRowsSink onSuperseded)
        : onSuperseded(std::move(onSuperseded)) {}

    // Turns the item into a batch operation. Throws GeneralError for an action other than
    // "create", "update" and "delete", and for a create or update payload that is not a JSON
    // object; the batch is then unchanged.
    void add(const PendingSyncItem& item);
    bool isEmpty() const { return operations.empty(); }
    bool isFull() const { return operations.size() >= maximumSize; }

    // Sends the batch. True when it was empty, or when the server confirmed exactly the queue ids
    // sent and the items were settled on the store thread, all in one database transaction; the
    // batch is then empty again. False (after logging why) for any failure; the items stay
    // queued. Never raises.
    QCoro::Task<bool> flush();

private:
    struct SentItem {
        PendingSyncItem item;
        nlohmann::ordered_json payload; // the object sent; for "delete" its clock and id only
    };

    // The sent items, to settle; throws for a confirmation that differs from the sent set.
    std::vector<ConfirmedItem>
    confirmedItems(const std::vector<std::int64_t>& processedQueueIds) const;

    nlohmann::ordered_json operations = nlohmann::ordered_json::array();
    std::map<std::int64_t, SentItem> itemsByQueueId;
    SupersededRowsSink onSuperseded;
};
