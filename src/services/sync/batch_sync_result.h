// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A row of an upload whose listed fields the server did not apply: it already held a newer change
// of each of them from another computer. Fields by their payload names ("payee", "amount", ...).
struct SupersededRow {
    std::string transactionId;
    std::vector<std::string> fields;
    bool operator==(const SupersededRow&) const = default;
};

// Told the superseded rows of each batch the server confirmed, as a run goes.
using SupersededRowsSink = std::function<void(const std::vector<SupersededRow>&)>;

// The server's answer to a transaction batch.
struct BatchSyncResult {
    bool success = false; // "status" is exactly the text "ok"
    std::vector<std::int64_t> processedQueueIds;
    std::vector<std::string> recalculatedAccounts;
    // None from a server that merges whole rows (it sends no "superseded").
    std::vector<SupersededRow> superseded;

    // Throws ApiException "Invalid batch update response" when the answer is not an object, and
    // MalformedAnswerError when a queue id is no integer, a list is of another kind, or a
    // superseded entry is not an object with a text "id" and a list of texts "fields".
    static BatchSyncResult fromJson(const nlohmann::json& answer);
};
