// SPDX-License-Identifier: GPL-3.0-or-later
// Reading accounts and registers in register order.

#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"
#include "services/store/read_snapshot.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

namespace {

// The leading space lets it follow a select list directly, and the open WHERE lets callers append
// further AND conditions. Its one placeholder comes first, so the account id must be the first
// parameter bound.
constexpr const char* liveRowsOfAccount =
    " FROM transactions WHERE accountid = ? AND is_deleted = 0";

// Counts the same live rows that the register queries read, since both use liveRowsOfAccount.
// COUNT returns one row even for an empty register.
std::size_t registerRowCount(SQLite::Database& db, const std::string& accountId) {
    SQLite::Statement count(db, std::string("SELECT COUNT(*)") + liveRowsOfAccount);
    count.bind(1, accountId);
    count.executeStep();
    return static_cast<std::size_t>(count.getColumn(0).getInt64());
}

} // namespace

std::vector<SqlRow> LocalDbService::getAccounts() {
    SQLite::Statement query(database(),
                            "SELECT * FROM accounts WHERE is_deleted = ? ORDER BY name");
    // Binds 0, so accounts marked as deleted are left out.
    query.bind(1, 0);
    return store::readAllRows(query);
}

// Builds the records from the rows of getAccounts, so it keeps the same filter and the order by
// name.
std::vector<Account> LocalDbService::getLocalAccounts() {
    std::vector<Account> accounts;
    for (const auto& row : getAccounts()) {
        accounts.push_back(Account::fromJson(row));
    }
    return accounts;
}

// Gives every column of the table as generic rows, while getLocalTransactions reads the same rows
// in the same order into typed records from a chosen select list.
std::vector<TransactionRow> LocalDbService::getTransactions(const std::string& accountId) {
    SQLite::Statement query(database(),
                            std::string("SELECT *") + liveRowsOfAccount + store::registerOrder());
    query.bind(1, accountId);
    return store::readAllRows(query);
}

std::vector<RegisterTransaction>
LocalDbService::getLocalTransactions(const std::string& accountId) {
    store::RawStatement query(database(),
                              "SELECT " + store::registerSelectList("") + liveRowsOfAccount +
                                  store::registerOrder(),
                              {accountId});
    return store::readRegisterTransactions(query);
}

// The start date is inclusive: rows dated on fromDate itself are returned.
std::vector<RegisterTransaction>
LocalDbService::getLocalTransactionsFrom(const std::string& accountId,
                                         const std::string& fromDate) {
    store::RawStatement query(database(),
                              "SELECT " + store::registerSelectList("") + liveRowsOfAccount +
                                  " AND transaction_date >= ?" + store::registerOrder(),
                              {accountId, fromDate});
    return store::readRegisterTransactions(query);
}

std::optional<std::string> LocalDbService::getLocalTransactionClearedMark(const std::string& id) {
    SQLite::Statement query(database(),
                            "SELECT clr FROM transactions WHERE id = ? AND is_deleted = 0");
    query.bind(1, id);
    // Three cases give nullopt: no such id, a deleted row, and a row whose mark is NULL. The step
    // must come first, as a column can be read only when there is a row.
    if (!query.executeStep() || query.getColumn(0).isNull()) {
        return std::nullopt;
    }
    return query.getColumn(0).getString();
}

// Rows come back in register order, not in the order of ids. An id that is repeated gives its row
// once, and one that is unknown, deleted or of another account gives none.
std::vector<RegisterTransaction>
LocalDbService::getLocalTransactionsWithIds(const std::string& accountId,
                                            const std::vector<std::string>& ids) {
    // With no ids there is nothing to match, so no query is run.
    if (ids.empty()) {
        return {};
    }
    // The account id goes in first because its placeholder, in liveRowsOfAccount, stands before
    // those of the IN list.
    std::vector<SqlValue> parameters{accountId};
    std::string placeholders;
    for (const auto& id : ids) {
        // Three ids give "?, ?, ?". The ids themselves are bound as parameters and never become
        // part of the SQL text.
        placeholders += placeholders.empty() ? "?" : ", ?";
        parameters.emplace_back(id);
    }
    store::RawStatement query(database(),
                              "SELECT " + store::registerSelectList("") + liveRowsOfAccount +
                                  " AND id IN (" + placeholders + ")" + store::registerOrder(),
                              parameters);
    return store::readRegisterTransactions(query);
}

// Returns up to limit rows from one end of the register, always oldest first, together with the
// size of the whole register. The count ignores the limit, so a caller can tell whether there are
// more rows.
LocalDbService::RegisterEndRows
LocalDbService::getLocalTransactionsAtEnd(const std::string& accountId, RegisterEnd end,
                                          std::size_t limit) {
    auto& db = database();
    // The count and the rows agree.
    const store::ReadSnapshot snapshot(db);
    RegisterEndRows result;
    result.registerRowCount = registerRowCount(db, accountId);
    store::RawStatement query(
        db,
        "SELECT " + store::registerSelectList("") + liveRowsOfAccount +
            store::registerOrder("", end == RegisterEnd::first
                                         ? store::RegisterDirection::oldestFirst
                                         : store::RegisterDirection::newestFirst) +
            " LIMIT " + std::to_string(limit),
        {accountId});
    result.rows = store::readRegisterTransactions(query);
    // LIMIT keeps the first rows of the order, so the last ones have to be read newest first and
    // then turned round. For rows a to e and a limit of 2, the query gives e, d and the result is
    // d, e.
    if (end == RegisterEnd::last) {
        std::reverse(result.rows.begin(), result.rows.end());
    }
    return result;
}

// Reads the rows within the dates, both ends inclusive, and the balance the register had just
// before them. A missing bound leaves that side open. Both reads share one snapshot, so the
// opening balance fits the rows that follow it.
LocalDbService::RegisterStretch LocalDbService::getRegisterStretch(const std::string& accountId,
                                                                   const ReportPeriod& dates) {
    auto& db = database();
    const store::ReadSnapshot snapshot(db);
    RegisterStretch stretch;
    if (dates.from) {
        // The opening balance is the stored balance of the newest row before the start date, not a
        // sum. For a start of 2024-02-01 whose nearest earlier row is dated 01-28 with balance
        // 500, it is 500.
        store::RawStatement before(
            db,
            std::string("SELECT balance") + liveRowsOfAccount + " AND transaction_date < ?" +
                store::registerOrder("", store::RegisterDirection::newestFirst) + " LIMIT 1",
            {accountId, *dates.from});
        // With no earlier row the opening balance keeps its initial value. A NULL balance counts
        // as 0, and one of another kind goes to requireInteger.
        if (before.step()) {
            const SqlValue balance = before.value(0);
            stretch.openingBalance = isNull(balance) ? 0 : requireInteger(balance, "balance");
        }
    }
    std::string sql = "SELECT " + store::registerSelectList("") + liveRowsOfAccount;
    // Parameters are bound by position, so each must be added in the same order as its condition:
    // the account, then the start date, then the end date.
    std::vector<SqlValue> parameters = {accountId};
    if (dates.from) {
        sql += " AND transaction_date >= ?";
        parameters.emplace_back(*dates.from);
    }
    if (dates.to) {
        sql += " AND transaction_date <= ?";
        parameters.emplace_back(*dates.to);
    }
    store::RawStatement query(db, sql + store::registerOrder(), parameters);
    stretch.rows = store::readRegisterTransactions(query);
    return stretch;
}
