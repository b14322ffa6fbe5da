// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The server's answer to a transaction batch.
struct BatchSyncResult {
    bool success = false; // "status" is exactly the text "ok"
    std::vector<std::int64_t> processedQueueIds;
    std::vector<std::string> recalculatedAccounts;

    // Throws ApiException "Invalid batch update response" when the answer is not an object, and
    // MalformedAnswerError when a queue id is no integer or a list is of another kind.
    static BatchSyncResult fromJson(const nlohmann::json& answer);
};
