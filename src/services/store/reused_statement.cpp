// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/reused_statement.h"

#include "services/store/local_db_service.h"

namespace store {

// Lends out the calling thread's prepared statement for one SQL text and takes it back when the
// guard is destroyed. The clear count is read only after database() has run, since reopening the
// connection empties the cache and raises that count.
ReusedStatement::ReusedStatement(std::string_view sql) {
    SQLite::Database& db = LocalDbService::database();
    cache = &LocalDbService::statementCache();
    clearsAtStart = cache->clears;
    StatementCache::Entry& entry = cache->entries[std::string(sql)];
    if (entry.inUse) {
        ownStatement = std::make_unique<SQLite::Statement>(db, std::string(sql));
        statement = ownStatement.get();
        return;
    }
    if (!entry.statement) {
        entry.statement = std::make_unique<SQLite::Statement>(db, std::string(sql));
    }
    // Set only once preparing has succeeded: a constructor that throws runs no destructor, so a
    // flag raised earlier would stay up.
    entry.inUse = true;
    cached = &entry;
    statement = entry.statement.get();
}

ReusedStatement::~ReusedStatement() {
    // A connection closed meanwhile (a new database configured) took its statements with it.
    if (cached && cache->clears == clearsAtStart) {
        statement->reset();
        statement->clearBindings();
        cached->inUse = false;
    }
}

} // namespace store
