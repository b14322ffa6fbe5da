// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The database of the report benchmarks: 1,000,000 live rows over ten accounts and about nine
// years, 50,000 of them the rows of 25,000 transfers between the first two accounts.

#include "store_bench_data.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace report_bench {

inline constexpr int accountCount = 10;
inline constexpr int transferPairs = 25000;
inline constexpr int ordinaryRows = 1000000 - 2 * transferPairs;
// Rows a day per account: 950,000 rows over ten accounts fill 3,393 days from 2000-01-01.
inline constexpr int rowsPerDay = 28;
inline constexpr int days = ordinaryRows / accountCount / rowsPerDay;

inline std::string accountId(int index) {
    return store_bench::uuidFor(1000000000ull + static_cast<unsigned>(index));
}

// Fills the store's empty database, as the program would have written it.
inline void fillReportDatabase() {
    SQLite::Database& db = LocalDbService::database();
    {
        SQLite::Transaction transaction(db);
        SQLite::Statement account(db, "INSERT INTO accounts (id, name, account_type, "
                                      "current_balance, is_deleted, issync) VALUES (?, ?, "
                                      "'checking', 0, 0, 1)");
        for (int index = 0; index < accountCount; ++index) {
            account.bind(1, accountId(index));
            account.bind(2, "Account " + std::to_string(index));
            account.exec();
            account.reset();
        }
        transaction.commit();
    }
    store_bench::insertRawRows(
        db.getHandle(), store_bench::makeRows(ordinaryRows, accountCount, rowsPerDay), 100000);
    // Both rows of each transfer: the payment in the first account, the deposit in the second.
    SQLite::Transaction transaction(db);
    for (const auto& [side, from, to, sign] : {std::tuple{"a", accountId(0), accountId(1), "-"},
                                               std::tuple{"b", accountId(1), accountId(0), ""}}) {
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(transferPairs - 1) +
                ") INSERT INTO transactions (id, accountid, transaction_date, payee, category, "
                "amount, balance, source_transfer_name, transfer_accountid, transfer_group_id, "
                "transaction_type, created_at, updated_at, is_deleted, issync) SELECT "
                "'transfer-" +
                std::string(side) + "-' || i, '" + from + "', date('2000-01-01', '+' || (i % " +
                std::to_string(days) + ") || ' days'), 'Transfer', 'Transfer', " + sign +
                "(i % 5000 + 100), 0, 'Other', '" + to +
                "', 'group-' || i, 'transfer', '2000-01-01T00:00:00.000', "
                "'2000-01-01T00:00:00.000', 0, 1 FROM n");
    }
    transaction.commit();
}

} // namespace report_bench
