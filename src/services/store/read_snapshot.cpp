// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/read_snapshot.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace store {

ReadSnapshot::ReadSnapshot(SQLite::Database& db)
    : db(db)
    , began(sqlite3_get_autocommit(db.getHandle()) != 0) {
    if (began) {
        db.exec("BEGIN");
    }
}

ReadSnapshot::~ReadSnapshot() {
    if (began) {
        // Nothing was written: ending the read cannot fail in a way worth reporting.
        sqlite3_exec(db.getHandle(), "COMMIT", nullptr, nullptr, nullptr);
    }
}

} // namespace store
