// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the window reports after a sync run, and the texts it shows for it.

struct SyncStatusReport {
    std::int64_t accountCount = 0;
    std::optional<std::string> lastSyncTime; // "last_sync_timestamp" as stored
    std::int64_t pendingCount = 0;
    bool connected = false;
    std::int64_t transactionCount = 0;
    bool syncAttempted = true;
    // Replaces the connected/unavailable wording when given.
    std::optional<std::string> serverStatusMessage;
};

// "Sync Complete" after an attempted run, "Sync Not Attempted" otherwise; it does not tell
// success from failure.
std::string syncStatusTitle(const SyncStatusReport& report);

// The report's lines, top to bottom: the server status, the pending queue, the last sync, the
// accounts and the transactions.
struct SyncStatusLines {
    std::string serverStatus;
    std::string pendingQueue;
    std::string lastSync;
    std::string accounts;
    std::string transactions;
};
SyncStatusLines syncStatusLines(const SyncStatusReport& report);

// A stored sync time as the user reads it: "Never" when absent or empty; an ISO-8601 date and
// time (zone "Z" or an offset, local time without one) converted to local time as
// MM/DD/YYYY HH:MM:SS; any other text unchanged.
std::string formatSyncTime(const std::optional<std::string>& value);

// The line shown while a download is being written locally.
std::string downloadProgressText(std::size_t written, std::size_t total);
