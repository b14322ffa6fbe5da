// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_fixture.h"

#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <mutex>
#include <random>

// Runs each test on a store in its own random temporary folder and offers helpers that arrange and
// read rows directly in SQL. Set-up closes a database left open before it points the service at
// the new folders, so the next use opens a fresh one there. It also diverts the developer log into
// logLines. Teardown first restores the previous sink, because the diverting one captures this
// object, then closes the database and deletes the folder.
void StoreTest::SetUp() {
    std::random_device random;
    root = std::filesystem::temp_directory_path() / ("korrowin-test-" + std::to_string(random()));
    std::filesystem::create_directories(root);
    LocalDbService::closeDatabaseForTesting();
    LocalDbService::configure({
        .applicationSupportDirectory = root / "support",
        .legacyDatabasesDirectory = root / "legacy",
        .secretKeyDirectory = root / "config",
    });
    // The store thread logs too.
    previousSink = setDevLogSink([this](std::string_view line) {
        const std::lock_guard guard(logLinesLock);
        logLines.emplace_back(line);
    });
}

void StoreTest::TearDown() {
    setDevLogSink(previousSink);
    LocalDbService::closeDatabaseForTesting();
    std::filesystem::remove_all(root);
}

std::vector<std::string> StoreTest::logLinesStartingWith(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : logLines) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

void StoreTest::resetDatabase() {
    LocalDbService::closeDatabaseForTesting();
    // Only the database folder goes; the legacy and secret key folders under root stay as they
    // were.
    std::filesystem::remove_all(root / "support");
}

void StoreTest::exec(const std::string& sql) {
    LocalDbService::database().exec(sql);
}

// Writes each row as one line of column=value pairs, with the values in JSON form, and joins the
// queries in the order given. Two texts can be compared only if the row order is fixed, so a query
// that returns several rows should have an ORDER BY.
std::string storedRows(std::initializer_list<const char*> queries) {
    std::string text;
    for (const char* sql : queries) {
        SQLite::Statement query(LocalDbService::database(), sql);
        for (const auto& row : store::readAllRows(query)) {
            for (const auto& [column, value] : row) {
                text += column + "=" + store::toJson(value).dump() + " ";
            }
            text += "\n";
        }
    }
    return text;
}

// Reads the first column of the first row. A query that returns no row throws, so it can't be
// mistaken for a zero.
std::int64_t StoreTest::queryInteger(const std::string& sql) {
    return LocalDbService::database().execAndGet(sql).getInt64();
}

std::string StoreTest::queryText(const std::string& sql) {
    return LocalDbService::database().execAndGet(sql).getString();
}

void StoreTest::addAccount(const std::string& id, const std::string& name,
                           const std::string& type) {
    // Inserted directly and with issync 1, so the account starts out marked as synced, with a
    // balance of 0.
    SQLite::Statement insert(
        LocalDbService::database(),
        "INSERT INTO accounts (id, name, account_type, current_balance, is_deleted, issync) "
        "VALUES (?, ?, ?, 0, 0, 1)");
    insert.bind(1, id);
    insert.bind(2, name);
    insert.bind(3, type);
    insert.exec();
}

void StoreTest::addRow(const std::string& id, const std::string& accountId, const std::string& date,
                       std::int64_t amount, const std::string& createdAt, std::int64_t balance) {
    SQLite::Statement insert(
        LocalDbService::database(),
        "INSERT INTO transactions (id, accountid, transaction_date, payee, amount, balance, "
        "transaction_type, created_at, updated_at, is_deleted, issync) "
        "VALUES (?, ?, ?, 'Payee', ?, ?, 'manual', ?, ?, 0, 1)");
    // Positions follow the question marks, not the column list: payee, type, is_deleted and issync
    // are literals in the statement, and createdAt is bound twice so that updated_at equals it.
    insert.bind(1, id);
    insert.bind(2, accountId);
    insert.bind(3, date);
    insert.bind(4, amount);
    // Stored as given and not computed from the amounts, so a test can start from a balance that
    // is wrong on purpose.
    insert.bind(5, balance);
    insert.bind(6, createdAt);
    insert.bind(7, createdAt);
    insert.exec();
}

std::vector<std::pair<std::string, std::int64_t>>
StoreTest::registerBalances(const std::string& accountId) {
    std::vector<std::pair<std::string, std::int64_t>> balances;
    for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
        balances.emplace_back(row.id, row.balance);
    }
    return balances;
}

std::int64_t StoreTest::currentBalance(const std::string& accountId) {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT current_balance FROM accounts WHERE id = ?");
    query.bind(1, accountId);
    if (!query.executeStep()) {
        // A missing account must not pass for one whose balance is zero.
        throw std::runtime_error("No account " + accountId);
    }
    return query.getColumn(0).getInt64();
}

std::vector<PendingSyncItem> StoreTest::queueItemsFor(const std::string& entityId) {
    std::vector<PendingSyncItem> items;
    for (auto& item : LocalDbService::getPendingSyncItems()) {
        if (item.entityId == entityId) {
            items.push_back(std::move(item));
        }
    }
    return items;
}
