// SPDX-License-Identifier: GPL-3.0-or-later
// The bank's own ids of imported rows, so that a row downloaded again is known by its id.
//
// The table is not part of the versioned schema: it is made on first use, older builds never
// read it, and a database without it simply has no imported ids yet.

#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

void ensureImportedBankIdsTable(SQLite::Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS imported_bank_ids ( accountid TEXT NOT NULL, bank_id "
            "TEXT NOT NULL, transaction_id TEXT NOT NULL, PRIMARY KEY (accountid, bank_id) )");
}

} // namespace

void LocalDbService::recordImportedBankId(const std::string& accountId, const std::string& bankId,
                                          const std::string& transactionId) {
    auto& db = database();
    ensureImportedBankIdsTable(db);
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO imported_bank_ids (accountid, bank_id, "
                                 "transaction_id) VALUES (?, ?, ?)");
    store::bindAll(insert, accountId, bankId, transactionId);
    insert.exec();
}

std::unordered_map<std::string, std::string>
LocalDbService::getImportedBankIds(const std::string& accountId) {
    auto& db = database();
    ensureImportedBankIdsTable(db);
    // Only ids whose row is still live: a deleted row no longer stands for the bank's row.
    SQLite::Statement query(db, "SELECT i.transaction_id, i.bank_id FROM imported_bank_ids i "
                                "JOIN transactions t ON t.id = i.transaction_id "
                                "WHERE i.accountid = ? AND t.accountid = i.accountid AND "
                                "t.is_deleted = 0");
    query.bind(1, accountId);
    std::unordered_map<std::string, std::string> bankIdByTransaction;
    while (query.executeStep()) {
        bankIdByTransaction.emplace(query.getColumn(0).getString(), query.getColumn(1).getString());
    }
    return bankIdByTransaction;
}
