// SPDX-License-Identifier: GPL-3.0-or-later
// Adding, editing and deleting accounts. Each change commits on its own and then queues the
// stored row for the server, so the accounts dialog has nothing more to do.

#include "common/dev_log.h"
#include "common/local_time.h"
#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// The stored row with its columns in table order, which is the order the payload keeps.
std::optional<nlohmann::ordered_json> readAccountRow(SQLite::Database& db, const std::string& id) {
    SQLite::Statement query(db, "SELECT * FROM accounts WHERE id = ? LIMIT 1");
    query.bind(1, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int index = 0; index < query.getColumnCount(); ++index) {
        row[query.getColumnName(index)] = store::toJson(store::readValue(query.getColumn(index)));
    }
    return row;
}

// Edits and deletes of an id that does not exist change nothing and queue nothing.
void queueStoredAccount(const std::string& action, const std::string& id) {
    if (const auto row = readAccountRow(LocalDbService::database(), id)) {
        LocalDbService::addPendingSync(action, id, "account", *row);
    }
}

// Writes the edit and then queues the stored row. Without a balance the stored one stays.
void editAccount(const std::string& id, const std::string& accountType,
                 std::optional<std::int64_t> currentBalance, const std::string& name) {
    auto& db = LocalDbService::database();
    // Every local edit clears the server-side userid.
    SQLite::Statement update(db, std::string("UPDATE accounts SET userid = NULL, name = ?, "
                                             "account_type = ?, updated_at = ?, issync = 0") +
                                     (currentBalance ? ", current_balance = ?" : "") +
                                     " WHERE id = ?");
    int index = 0;
    update.bind(++index, name);
    update.bind(++index, accountType);
    update.bind(++index, localTimestampNow());
    if (currentBalance) {
        update.bind(++index, *currentBalance);
    }
    update.bind(++index, id);
    update.exec();
    queueStoredAccount("upsert", id);
}

} // namespace

void LocalDbService::insertLocalAccount(const std::string& accountType, const std::string& id,
                                        const std::string& name) {
    const std::string now = localTimestampNow();
    SQLite::Statement insert(database(),
                             "INSERT OR REPLACE INTO accounts (id, userid, name, account_type, "
                             "current_balance, updated_at, is_deleted, deleted_at, issync) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    store::bindAll(insert, id, nullptr, name, accountType, 0, now, 0, nullptr, 0);
    insert.exec();

    devLog("Queued account sync: " + id + " " + name);
    addPendingSync("upsert", id, "account",
                   nlohmann::ordered_json{{"id", id},
                                          {"userid", nullptr},
                                          {"name", name},
                                          {"account_type", accountType},
                                          {"current_balance", 0},
                                          {"updated_at", now},
                                          {"is_deleted", 0},
                                          {"deleted_at", nullptr},
                                          {"issync", 0}});
}

void LocalDbService::updateLocalAccount(const std::string& id, const std::string& accountType,
                                        std::int64_t currentBalance, const std::string& name) {
    editAccount(id, accountType, currentBalance, name);
}

void LocalDbService::renameLocalAccount(const std::string& id, const std::string& accountType,
                                        const std::string& name) {
    editAccount(id, accountType, std::nullopt, name);
}

void LocalDbService::softDeleteLocalAccount(const std::string& id) {
    const std::string now = localTimestampNow();
    SQLite::Statement markDeleted(database(), "UPDATE accounts SET is_deleted = ?, deleted_at = ?, "
                                              "updated_at = ?, issync = ? WHERE id = ?");
    store::bindAll(markDeleted, 1, now, now, 0, id);
    markDeleted.exec();
    queueStoredAccount("delete", id);
}
