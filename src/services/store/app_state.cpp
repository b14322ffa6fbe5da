// SPDX-License-Identifier: GPL-3.0-or-later
// The app_state key/value table and the store's counts.

#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/store/password_protection.h"
#include "services/store/sql_support.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {
// The one key whose value never rests in clear text.
constexpr std::string_view ownerPasswordKey = AppStateKey::userPassword;
} // namespace

// A missing key and a stored NULL both come back as none, so callers can't tell them apart.
std::optional<std::string> LocalDbService::getAppState(const std::string& key) {
    SQLite::Statement query(database(), "SELECT * FROM app_state WHERE key = ? LIMIT 1");
    query.bind(1, key);
    if (!query.executeStep() || query.getColumn("value").isNull()) {
        return std::nullopt;
    }
    std::string value = query.getColumn("value").getString();
    // Undoes what setAppState did to this one key, with the same key directory. Both sides have to
    // pick the same key, or callers would be handed the protected form as if it were the password.
    if (key == ownerPasswordKey) {
        return password_protection::unprotect(value, locations().secretKeyDirectory);
    }
    return value;
}

void LocalDbService::setAppState(const std::string& key, const std::string& value) {
    const std::string stored =
        key == ownerPasswordKey
            ? password_protection::protect(value, locations().secretKeyDirectory)
            : value;
    SQLite::Statement statement(database(),
                                "INSERT OR REPLACE INTO app_state (key, value) VALUES (?, ?)");
    store::bindAll(statement, key, stored);
    statement.exec();
}

// Goes through setAppState for each entry, so the password is protected here as well. The outer
// transaction ties the entries together: if the third one throws, the first two are not kept.
void LocalDbService::setAppStates(const AppStateEntries& entries) {
    store::WriteTransaction transaction(database());
    for (const auto& [key, value] : entries) {
        setAppState(key, value);
    }
    transaction.commit();
}

// Only the exact text "true" counts as on. A key never written gives none, which compares unequal,
// so sync is off until setSyncEnabled(true) has run.
bool LocalDbService::isSyncEnabled() {
    return getAppState(AppStateKey::syncEnabled) == "true";
}

void LocalDbService::setSyncEnabled(bool enabled) {
    setAppState(AppStateKey::syncEnabled, enabled ? "true" : "false");
}

// Counts every queued item, whatever its action or kind of record.
std::int64_t LocalDbService::pendingSyncCount() {
    return store::queryInteger(database(), "SELECT COUNT(*) AS count FROM pending_sync");
}

std::int64_t LocalDbService::transactionCount() {
    return store::queryInteger(database(),
                               "SELECT COUNT(*) AS count FROM transactions WHERE is_deleted = 0");
}

std::int64_t LocalDbService::accountTransactionCount(const std::string& accountId) {
    SQLite::Statement query(
        database(), "SELECT COUNT(*) FROM transactions WHERE accountid = ? AND is_deleted = 0");
    query.bind(1, accountId);
    // COUNT without GROUP BY yields exactly one row, so the result of the step needs no check; an
    // unknown account gives 0.
    query.executeStep();
    return query.getColumn(0).getInt64();
}

// Deleting an account only marks its row, so the deleted ones have to be filtered out here.
std::int64_t LocalDbService::accountCount() {
    return store::queryInteger(database(),
                               "SELECT COUNT(*) AS count FROM accounts WHERE is_deleted = 0");
}
