// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <pqxx/pqxx>
#include <string>
#include <vector>

namespace korrowin::server::db {

// One numbered schema file, "NNN_what_it_does.sql"; its number is its version.
struct Migration {
    std::string fileName;
    std::string sql;
};

// The files of server/migrations, compiled into the server.
const std::vector<Migration>& embeddedMigrationFiles();

// Brings the schema up to the newest file: the files not yet recorded are applied in number
// order, all in one database transaction under an advisory lock, so that several processes
// starting at once apply each file exactly once. Returns how many were applied.
int applyMigrations(pqxx::connection& connection,
                    const std::vector<Migration>& files = embeddedMigrationFiles());

} // namespace korrowin::server::db
