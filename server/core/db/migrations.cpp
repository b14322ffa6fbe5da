// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/migrations.h"

#include <algorithm>
#include <stdexcept>

namespace korrowin::server::db {

namespace {
// Any constant that no other part of a shared database is likely to pick.
constexpr long long migrationLockKey = 0x4b6f72726f77696e; // "Korrowin"

// Takes the leading digits as the version: "007_add_index.sql" gives 7. A name without leading
// digits, with digits alone or with another character after them is refused.
int versionOf(const Migration& migration) {
    const auto digits = migration.fileName.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || migration.fileName[digits] != '_') {
        throw std::invalid_argument("A migration file name must start with its number and '_': " +
                                    migration.fileName);
    }
    return std::stoi(migration.fileName.substr(0, digits));
}
} // namespace

int applyMigrations(pqxx::connection& connection, const std::vector<Migration>& files) {
    std::vector<std::pair<int, const Migration*>> ordered;
    for (const auto& file : files) {
        ordered.emplace_back(versionOf(file), &file);
    }
    // Sorted by number, since by name "10_b.sql" would come before "9_a.sql".
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    pqxx::work transaction(connection);
    // Taken before the version is read and held until the transaction ends, so a second process
    // waits here and then sees what the first one recorded.
    transaction.exec_params("SELECT pg_advisory_xact_lock($1)", migrationLockKey);
    transaction.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                     "version integer PRIMARY KEY, file_name text NOT NULL, "
                     "applied_at timestamptz NOT NULL DEFAULT clock_timestamp())");
    const auto newest =
        transaction.exec("SELECT coalesce(max(version), 0) FROM schema_migrations")[0][0].as<int>();
    int applied = 0;
    for (const auto& [version, migration] : ordered) {
        // Compares with the highest recorded version alone, so a new file needs a higher number:
        // once 5 is recorded, a file 4 added later is skipped.
        if (version <= newest) {
            continue;
        }
        // Runs inside the shared transaction, so a file must not commit by itself or use
        // statements that PostgreSQL refuses there, such as CREATE INDEX CONCURRENTLY.
        transaction.exec(migration->sql);
        transaction.exec_params(
            "INSERT INTO schema_migrations (version, file_name) VALUES ($1, $2)", version,
            migration->fileName);
        ++applied;
    }
    transaction.commit();
    return applied;
}

} // namespace korrowin::server::db
