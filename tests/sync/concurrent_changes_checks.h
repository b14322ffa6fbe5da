// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the concurrency test checks after its sync runs: the transactions as stored, compared with
// what the change driver printed and with what the in-memory server holds.

#include "change_lines.h"
#include "driver_expectations.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

struct Problem {
    std::string kind;
    std::string detail;
};
using Problems = std::vector<Problem>;

// The server's rows by id, in the download's record form.
using ServerRecords = std::map<std::string, nlohmann::json>;

struct StoredRow {
    PrintedRow content;
    std::int64_t balance = 0;
    bool synced = false;
    bool queued = false; // an item of its own, or of the other row of its transfer
    bool inTransfer = false;
};
using StoredRows = std::map<std::string, StoredRow>;

// Read in one statement, so from one snapshot while the driver writes.
StoredRows storedTransactions();

void checkSyncedRowsAreOnTheServer(const StoredRows& stored, const ServerRecords& server,
                                   Problems& problems);
// Each printed row is stored as printed, and queued or held by the server so. Returns the ids of
// the rows found wrong.
std::set<std::string> checkPrintedRows(const Expectations& expected, const StoredRows& stored,
                                       const ServerRecords& server, Problems& problems);
// The printed rows not found wrong before are still stored as printed.
void checkPrintedRowsStayed(const Expectations& expected, const std::set<std::string>& wrongBefore,
                            const StoredRows& stored, Problems& problems);
void checkServerHoldsTheStore(const StoredRows& stored, const ServerRecords& server,
                              Problems& problems);
void checkAccountsMatch(const ServerRecords& server, Problems& problems);
// Every live row's balance is the running sum of its account in register order, and the
// account's current balance the last of them.
void checkBalances(Problems& problems);
