// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/dev_log.h"
#include "services/store/local_db_service.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A throwaway data folder per test: the store opens a fresh database inside it, and every
// developer log line is kept for the test to read.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path root;
    std::vector<std::string> logLines;

    // Log lines that start with the prefix.
    std::vector<std::string> logLinesStartingWith(std::string_view prefix) const;
    // Closes the database and deletes its folder: the next use opens a new, empty one. Lets a
    // table of cases start each case from scratch.
    void resetDatabase();
    // A single statement on the open database, for arranging rows the public operations would not
    // make.
    void exec(const std::string& sql);
    std::int64_t queryInteger(const std::string& sql);
    std::string queryText(const std::string& sql);

    // A live account and a register row with sensible defaults.
    void addAccount(const std::string& id, const std::string& name,
                    const std::string& type = "checking");
    void addRow(const std::string& id, const std::string& accountId, const std::string& date,
                std::int64_t amount, const std::string& createdAt, std::int64_t balance = 0);

    // The live rows of an account in register order with their stored balances.
    std::vector<std::pair<std::string, std::int64_t>>
    registerBalances(const std::string& accountId);
    std::int64_t currentBalance(const std::string& accountId);
    // The queue items of one entity, in queue order.
    std::vector<PendingSyncItem> queueItemsFor(const std::string& entityId);

private:
    DevLogSink previousSink;
    std::mutex logLinesLock;
};

// Every row the queries return on the open database, as one text: what a failed change must
// leave as it was.
std::string storedRows(std::initializer_list<const char*> queries);
