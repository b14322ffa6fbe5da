// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/row_summaries.h"

#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace store {

// Looks the ids up one by one with a single prepared statement, so an id given twice yields two
// summaries and an empty list yields none.
std::vector<RowSummary> readRowSummaries(const std::vector<std::string>& ids) {
    // The LEFT JOIN keeps a row whose account is not in the table, with an empty account name.
    SQLite::Statement query(
        LocalDbService::database(),
        "SELECT t.rowid, COALESCE(a.name, ''), COALESCE(t.transaction_date, ''), "
        "COALESCE(t.payee, ''), COALESCE(t.amount, 0), COALESCE(t.is_deleted, 0) "
        "FROM transactions t LEFT JOIN accounts a ON a.id = t.accountid WHERE t.id = ?");
    std::vector<RowSummary> rows;
    for (const auto& id : ids) {
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        query.reset();
        query.bind(1, id);
        if (query.executeStep()) {
            rows.push_back({.id = id,
                            .rowId = query.getColumn(0).getInt64(),
                            .accountName = query.getColumn(1).getString(),
                            .transactionDate = query.getColumn(2).getString(),
                            .payee = query.getColumn(3).getString(),
                            .amount = query.getColumn(4).getInt64(),
                            .deleted = query.getColumn(5).getInt64() != 0});
        }
    }
    return rows;
}

} // namespace store
