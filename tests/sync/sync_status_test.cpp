// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the sync status report and the sync time as the user reads it.

#include "services/sync/sync_status.h"

#include "time_zone_scope.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSyncTime, ConvertsServerTimesToLocalTime) {
    const TimeZoneScope utcPlusOne("<+01>-1");
    struct Case {
        std::optional<std::string> stored;
        std::string shown;
    };
    const Case cases[] = {
        {std::nullopt, "Never"},
        {"", "Never"},
        {"2024-03-05T14:07:09.000Z", "03/05/2024 15:07:09"},
        {"2024-03-05T14:07:09Z", "03/05/2024 15:07:09"},
        {"2024-03-05T14:07:09.123456+00:00", "03/05/2024 15:07:09"},
        // A clock shows the second that has begun: no rounding up.
        {"2024-03-05T14:07:09.999999Z", "03/05/2024 15:07:09"},
        {"2024-03-05T14:07:09-02:30", "03/05/2024 17:37:09"},
        {"2024-12-31T23:30:00Z", "01/01/2025 00:30:00"},
        // Without a zone the time is already local; a blank may stand for the "T".
        {"2024-03-05 14:07:09", "03/05/2024 14:07:09"},
        {"2024-03-05T14:07:09", "03/05/2024 14:07:09"},
        {"2024-03-05", "03/05/2024 00:00:00"},
        {"0999-01-02T03:04:05Z", "01/02/999 04:04:05"},
        // Anything that is no date and time is shown as stored.
        {"yesterday", "yesterday"},
        {"2024-02-30T10:00:00Z", "2024-02-30T10:00:00Z"},
        {"2024-03-05T14:07:09Z and more", "2024-03-05T14:07:09Z and more"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored.value_or("<absent>"));
        EXPECT_EQ(formatSyncTime(row.stored), row.shown);
    }
}

TEST(FormatSyncTime, FollowsTheLocalZone) {
    const TimeZoneScope utcMinusFive("<-05>5");
    EXPECT_EQ(formatSyncTime("2024-03-05T02:07:09.000Z"), "03/04/2024 21:07:09");
}

TEST(SyncStatusReport, TitleAndLines) {
    const TimeZoneScope utc("UTC0");
    struct Case {
        const char* name;
        SyncStatusReport report;
        std::string title;
        std::string serverStatus;
    };
    const Case cases[] = {
        {"connected", {.connected = true}, "Sync Complete", "Server Status: Connected"},
        {"unavailable", {.connected = false}, "Sync Complete", "Server Status: Unavailable"},
        {"not attempted",
         {.connected = false,
          .syncAttempted = false,
          .serverStatusMessage = "Account owner not defined"},
         "Sync Not Attempted",
         "Server Status: Account owner not defined"},
        // The message wins over the connected flag.
        {"message while connected",
         {.connected = true, .serverStatusMessage = "Maintenance"},
         "Sync Complete",
         "Server Status: Maintenance"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(syncStatusTitle(row.report), row.title);
        EXPECT_EQ(syncStatusLines(row.report).serverStatus, row.serverStatus);
    }

    const auto lines = syncStatusLines({.accountCount = 3,
                                        .lastSyncTime = "2024-03-05T14:07:09Z",
                                        .pendingCount = 7,
                                        .connected = true,
                                        .transactionCount = 1200});
    EXPECT_EQ(lines.pendingQueue, "Pending Queue: 7");
    EXPECT_EQ(lines.lastSync, "Last Sync: 03/05/2024 14:07:09");
    EXPECT_EQ(lines.accounts, "Accounts: 3");
    EXPECT_EQ(lines.transactions, "Transactions: 1200");
    EXPECT_EQ(syncStatusLines({}).lastSync, "Last Sync: Never");
}

} // namespace
