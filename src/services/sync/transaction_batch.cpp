// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/transaction_batch.h"

#include "common/dev_log.h"
#include "services/store_thread/store_thread.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/queue_payload.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Throws for an unknown action instead of sending it. add calls this before it stores anything, so
// a refused item leaves the batch as it was.
std::string operationName(const std::string& action) {
    if (action == "create") {
        return "create_transaction";
    }
    if (action == "update") {
        return "update_transaction";
    }
    if (action == "delete") {
        return "delete_transaction";
    }
    throw GeneralError("Unsupported transaction action: " + action);
}

// Ids without repeats, in the order first met.
std::vector<std::int64_t> distinct(const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> unique;
    for (const auto id : ids) {
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) {
            unique.push_back(id);
        }
    }
    return unique;
}

// Writes ids for the mismatch error, such as "{4, 7}", or "{}" for none.
std::string setText(const std::vector<std::int64_t>& ids) {
    std::string text = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
    }
    return text + "}";
}

// A delete needs no row values, only its clock of "is_deleted" and its operation id.
nlohmann::ordered_json deletePayload(const PendingSyncItem& item) {
    nlohmann::ordered_json sent = nlohmann::ordered_json::object();
    // With exceptions turned off, broken text yields a discarded value that is not an object. The
    // delete then goes out with an empty payload, where queuePayloadObject would have thrown.
    const auto queued = nlohmann::ordered_json::parse(item.payload.value_or(""), nullptr, false);
    if (queued.is_object()) {
        for (const char* key : {"field_clocks", "operation_id"}) {
            if (queued.contains(key)) {
                sent[key] = queued[key];
            }
        }
    }
    return sent;
}

// Empty when the key is absent or null. An id that is not a string is returned as its JSON text,
// so 42 becomes "42". deletePayload does not copy this key, so a delete settles without a partner
// id.
std::string transferPartnerId(const nlohmann::ordered_json& payload) {
    const auto partner = payload.find("transfer_transaction_id");
    if (partner == payload.end() || partner->is_null()) {
        return {};
    }
    return partner->is_string() ? partner->get<std::string>() : partner->dump();
}
} // namespace

// Everything that can reject the item comes before the push_back. The payload is kept twice, in
// the operation to send and beside the item, where confirmedItems reads the transfer partner from
// it. Queue ids must be unique within a batch, as a second item with the same id would replace the
// first in the map.
void TransactionBatch::add(const PendingSyncItem& item) {
    nlohmann::ordered_json payload =
        item.action == "delete" ? deletePayload(item) : queuePayloadObject(item);
    nlohmann::ordered_json operation = nlohmann::ordered_json::object();
    operation["queue_id"] = item.id;
    operation["operation"] = operationName(item.action);
    operation["transaction_id"] = item.entityId;
    operation["payload"] = payload;
    operations.push_back(std::move(operation));
    itemsByQueueId[item.id] = SentItem{.item = item, .payload = std::move(payload)};
}

QCoro::Task<bool> TransactionBatch::flush() {
    if (operations.empty()) {
        // An empty batch is a success without a request, so callers may flush at any point.
        co_return true;
    }
    const std::size_t count = operations.size();
    devLog("Sending transaction batch: " + std::to_string(count) + " operation(s)");
    try {
        const BatchSyncResult result = co_await ApiService::syncTransactionBatch(operations);
        if (!result.success) {
            throw GeneralError("Server returned an unsuccessful transaction batch result");
        }
        // Built in a statement of its own: GCC 12 lost the answer's ids when this call stood inside
        // the awaited expression.
        std::function<void()> settle =
            settleConfirmedItemsWork(confirmedItems(result.processedQueueIds));
        // confirmedItems has already thrown if the answer left an item out, so a batch is settled
        // as a whole or not at all. Replaced rows are passed on only after the settling succeeded.
        co_await onStoreThread(std::move(settle));
        if (onSuperseded && !result.superseded.empty()) {
            onSuperseded(result.superseded);
        }
        devLog("Transaction batch completed: " + std::to_string(count) + " operation(s), " +
               std::to_string(result.recalculatedAccounts.size()) + " account recalculation(s)");
    } catch (const std::exception& error) {
        devLog("Failed syncing transaction batch: count=" + std::to_string(count) +
               ", error=" + errorText(error));
        // The operations and their items stay in the batch; only a success empties it.
        co_return false;
    }
    operations = nlohmann::ordered_json::array();
    itemsByQueueId.clear();
    co_return true;
}

std::vector<ConfirmedItem>
TransactionBatch::confirmedItems(const std::vector<std::int64_t>& processedQueueIds) const {
    std::vector<std::int64_t> expected;
    for (const auto& operation : operations) {
        expected.push_back(operation["queue_id"].get<std::int64_t>());
    }
    const std::vector<std::int64_t> confirmed = distinct(processedQueueIds);
    // Repeats in the answer are dropped first, so equal sizes plus every sent id being found means
    // equal sets. For sent ids {4, 7} an answer of 7, 4, 7 passes, while 4 alone or 4, 7, 9 is
    // refused.
    const bool sameSet =
        confirmed.size() == expected.size() &&
        std::all_of(expected.begin(), expected.end(), [&](std::int64_t id) {
            return std::find(confirmed.begin(), confirmed.end(), id) != confirmed.end();
        });
    if (!sameSet) {
        throw GeneralError("Transaction batch response did not confirm every queue item. "
                           "Expected=" +
                           setText(expected) + ", confirmed=" + setText(confirmed));
    }
    std::vector<ConfirmedItem> items;
    // Walks the sent ids, not the answer's, so the items are settled in the order they were added.
    for (const auto queueId : expected) {
        const auto sent = itemsByQueueId.find(queueId);
        if (sent == itemsByQueueId.end()) {
            throw GeneralError("Missing metadata for queue item " + std::to_string(queueId));
        }
        const SentItem& entry = sent->second;
        items.push_back(
            {.sent = entry.item, .transferPartnerId = transferPartnerId(entry.payload)});
    }
    return items;
}
