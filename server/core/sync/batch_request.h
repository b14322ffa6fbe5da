// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/sync/transaction_changes.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// One element of the "operations" list of a transaction batch.
struct BatchOperation {
    enum class Kind { create, update, remove };
    std::int64_t queueId = 0;
    Kind kind = Kind::create;
    std::string transactionId;
    TransactionChanges changes; // what a create or update sets; a delete's field clocks only
    // The device's id of this write of its queue item: a replay carries the same one. None from
    // a client that sends none.
    std::optional<std::string> operationId;
    std::string label; // "Operation 3 (queue_id 17)", how reasons name it
};

// Reads {"operations": [...]} with every kind and range checked, payloads included, before
// anything is stored; raises InvalidInput naming the first operation that is malformed, has an
// unknown "operation", repeats a queue id, or whose payload names another id than its
// "transaction_id".
std::vector<BatchOperation> parseBatch(const nlohmann::json& body);

} // namespace korrowin::server::sync
