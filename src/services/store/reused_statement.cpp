// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/reused_statement.h"

#include "services/store/local_db_service.h"

namespace store {

ReusedStatement::ReusedStatement(std::string_view sql) {
    SQLite::Database& db = LocalDbService::database();
    StatementCache::Entry& entry = LocalDbService::statementCache().entries[std::string(sql)];
    if (entry.inUse) {
        ownStatement = std::make_unique<SQLite::Statement>(db, std::string(sql));
        statement = ownStatement.get();
        return;
    }
    if (!entry.statement) {
        entry.statement = std::make_unique<SQLite::Statement>(db, std::string(sql));
    }
    entry.inUse = true;
    cached = &entry;
    statement = entry.statement.get();
}

ReusedStatement::~ReusedStatement() {
    if (cached) {
        statement->reset();
        statement->clearBindings();
        cached->inUse = false;
    }
}

} // namespace store
