// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One row of the pending sync queue.
struct PendingSyncItem {
    std::int64_t id = 0;
    std::string entityType; // "account" or "transaction"
    std::string entityId;
    std::string action; // accounts: "upsert", "delete"; transactions: "create", "update", "delete"
    std::optional<std::string> payload; // JSON text of an object
    std::string createdAt;
};
