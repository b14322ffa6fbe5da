// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace store {

WriteTransaction::WriteTransaction(SQLite::Database& db)
    : db(db)
    , nested(sqlite3_get_autocommit(db.getHandle()) == 0) {
    db.exec(nested ? "SAVEPOINT korrowin_write" : "BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    if (finished) {
        return;
    }
    try {
        if (nested) {
            db.exec("ROLLBACK TO korrowin_write");
            db.exec("RELEASE korrowin_write");
        } else {
            db.exec("ROLLBACK");
        }
    } catch (...) {
        // Some failures (a full disk, an I/O error) end the whole transaction by themselves; there
        // is nothing left to undo then, and a destructor must not throw.
    }
}

void WriteTransaction::commit() {
    db.exec(nested ? "RELEASE korrowin_write" : "COMMIT");
    finished = true;
}

} // namespace store
