// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/session.h"

namespace korrowin::server::db {

// Opens the connection and prepares statements once per name, so two different texts must not
// share a name.
Session::Session(const std::string& connectionString)
    : db(connectionString) {}

void Session::prepare(const Sql& sql) {
    if (prepared.insert(sql.name).second) {
        db.prepare(sql.name, sql.text);
    }
}

} // namespace korrowin::server::db
