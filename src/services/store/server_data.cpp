// SPDX-License-Identifier: GPL-3.0-or-later
// Writing downloaded server records into the local tables, and emptying them for an owner switch.
//
// A downloaded record is the new truth: it replaces the local row with the same id and is stored
// exactly as received (balances included; the rows whose balance alone moved are recalculated
// once the whole download is written, see downloaded_balances.h) - unless that id still has a queue
// item. Such a local change is newer than anything the server has (the upload that would have
// carried it is still to come, or it arrived while its item was on its way), so the record is
// skipped and the queued change wins until it is uploaded; the server's answer to that upload
// brings the agreed row. Records arrive as decoded JSON; a list or an element of the wrong shape is
// refused before anything of its chunk is written.

#include "common/dev_log.h"
#include "common/field_clock.h"
#include "common/json_number.h"
#include "models/app_state_keys.h"
#include "services/store/change_clock.h"
#include "services/store/downloaded_balances.h"
#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <array>
#include <chrono>
#include <stdexcept>
#include <unordered_set>

namespace {

using nlohmann::json;

constexpr const char* insertAccountSql =
    "INSERT OR REPLACE INTO accounts (id, userid, name, account_type, current_balance, "
    "updated_at, is_deleted, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* insertTransactionSql =
    "INSERT OR REPLACE INTO transactions (id, accountid, transaction_date, checknumber, payee, "
    "category, comment, amount, balance, clr, source_transfer_name, transfer_accountid, "
    "transfer_group_id, transaction_type, created_at, updated_at, is_deleted, deleted_at, "
    "issync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Record keys copied unchanged into the leading columns of insertTransactionSql.
constexpr std::array<const char*, 14> transactionLeadingKeys = {"id",
                                                                "accountid",
                                                                "transaction_date",
                                                                "checknumber",
                                                                "payee",
                                                                "category",
                                                                "comment",
                                                                "amount",
                                                                "balance",
                                                                "clr",
                                                                "source_transfer_name",
                                                                "transfer_accountid",
                                                                "transfer_group_id",
                                                                "transaction_type"};

// A missing key reads as null.
const json& field(const json& record, const char* key) {
    static const json null;
    const auto found = record.find(key);
    return found == record.end() ? null : *found;
}

// The server marks deletions with a JSON boolean; anything else (even the number 1) is live.
int deletedFlag(const json& record) {
    const auto& value = field(record, "is_deleted");
    return value.is_boolean() && value.get<bool>() ? 1 : 0;
}

void requireArray(const json& records, const char* what) {
    if (!records.is_array()) {
        throw std::invalid_argument(std::string("Server ") + what + " are not a JSON array: got " +
                                    records.type_name());
    }
}

// Every record of [begin, end) must be an object with a text id: a row without an id could never
// be replaced by a later download and would make its whole register unreadable. No value may lie
// outside the 64-bit range: binding it would wrap it into another number.
void requireRecords(const json& records, std::size_t begin, std::size_t end, const char* what) {
    for (std::size_t index = begin; index < end; ++index) {
        const auto& record = records[index];
        const auto prefix = std::string("Server ") + what + " at index " + std::to_string(index);
        if (!record.is_object()) {
            throw std::invalid_argument(prefix + " is not a JSON object: got " +
                                        record.type_name());
        }
        if (!field(record, "id").is_string()) {
            throw std::invalid_argument(prefix + " has no text \"id\"");
        }
        if (const auto key = keyOfNumberOutsideInt64(record)) {
            throw std::invalid_argument(prefix + ": \"" + *key +
                                        "\" is a number outside the 64-bit range");
        }
    }
}

// The ids a download leaves alone, read inside the writing transaction so that a change made just
// before (between two chunks) is seen: those with a queue item of their own. For transactions
// also the other row of a queued row's transfer when the change wrote it (an edit moves its date
// and amount, a delete removes it; either leaves it unsynced) without an item of its own: the
// server changes it when the item arrives, and the next download brings it back.
constexpr const char* queuedAccountIdsSql =
    "SELECT entity_id FROM pending_sync WHERE entity_type = 'account'";
constexpr const char* queuedTransactionIdsSql =
    "SELECT entity_id FROM pending_sync WHERE entity_type = 'transaction' "
    "UNION SELECT partner.id FROM pending_sync item "
    "JOIN transactions queued ON queued.id = item.entity_id "
    "JOIN transactions partner ON partner.transfer_group_id = queued.transfer_group_id "
    "WHERE item.entity_type = 'transaction' AND queued.transfer_group_id <> '' "
    "AND partner.issync = 0";

std::unordered_set<std::string> queuedIds(SQLite::Database& db, const char* sql) {
    SQLite::Statement query(db, sql);
    std::unordered_set<std::string> ids;
    while (query.executeStep()) {
        ids.insert(query.getColumn(0).getString());
    }
    return ids;
}

bool isQueued(const std::unordered_set<std::string>& queued, const json& record) {
    return !queued.empty() && queued.contains(field(record, "id").get_ref<const std::string&>());
}

void logSkipped(std::size_t skipped, const std::string& what) {
    if (skipped > 0) {
        devLog("LOCAL SAVE: skipped " + std::to_string(skipped) + " " + what +
               " with queued local changes");
    }
}

// The records outlive each execution of the statement, so their texts are bound without a copy.
void bindField(SQLite::Statement& insert, int index, const json& value) {
    if (value.is_string()) {
        insert.bindNoCopy(index, value.get_ref<const std::string&>());
    } else {
        store::bindJson(insert, index, value);
    }
}

// Keeps where the record's row was before this write, and where it is after it.
void notePlaces(store::DownloadedRowPlaces& places, SQLite::Statement& placeBefore,
                const json& record) {
    placeBefore.bind(1, field(record, "id").get_ref<const std::string&>());
    if (placeBefore.executeStep() && !placeBefore.getColumn(0).isNull() &&
        !placeBefore.getColumn(1).isNull()) {
        places.add(placeBefore.getColumn(0).getString(), placeBefore.getColumn(1).getString());
    }
    placeBefore.reset();
    const auto& accountId = field(record, "accountid");
    const auto& date = field(record, "transaction_date");
    if (accountId.is_string() && date.is_string()) {
        places.add(accountId.get<std::string>(), date.get<std::string>());
    }
}

// Keeps in `newest` the newest of the record's field clocks, so that the device's next change is
// newer than every change it has seen.
void noteNewestClock(std::string& newest, const json& record) {
    const auto clocks = record.find("field_clocks");
    if (clocks == record.end() || !clocks->is_object()) {
        return;
    }
    for (const auto& clock : *clocks) {
        if (clock.is_string() && clock.get_ref<const std::string&>() > newest &&
            FieldClock::parse(clock.get_ref<const std::string&>())) {
            newest = clock.get<std::string>();
        }
    }
}

void bindTransactionRecord(SQLite::Statement& insert, const json& record) {
    int index = 0;
    for (const char* key : transactionLeadingKeys) {
        bindField(insert, ++index, field(record, key));
    }
    const auto& createdAt = field(record, "created_at");
    const auto& updatedAt = field(record, "updated_at");
    bindField(insert, ++index, createdAt.is_null() ? updatedAt : createdAt);
    bindField(insert, ++index, updatedAt);
    insert.bind(++index, deletedFlag(record));
    bindField(insert, ++index, field(record, "deleted_at"));
    insert.bind(++index, 1); // issync: the row now matches the server
}

} // namespace

void LocalDbService::saveAccounts(const json& records) {
    requireArray(records, "accounts");
    requireRecords(records, 0, records.size(), "account");
    if (records.empty()) {
        return;
    }
    auto& db = database();
    store::WriteTransaction transaction(db);
    const auto queued = queuedIds(db, queuedAccountIdsSql);
    std::size_t skipped = 0;
    SQLite::Statement insert(db, insertAccountSql);
    for (const auto& record : records) {
        if (isQueued(queued, record)) {
            ++skipped;
            continue;
        }
        int index = 0;
        for (const char* key :
             {"id", "userid", "name", "account_type", "current_balance", "updated_at"}) {
            store::bindJson(insert, ++index, field(record, key));
        }
        insert.bind(++index, deletedFlag(record));
        store::bindJson(insert, ++index, field(record, "deleted_at"));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    logSkipped(skipped, "of " + std::to_string(records.size()) + " account(s)");
}

void LocalDbService::saveTransactions(const json& records) {
    requireArray(records, "transactions");
    for (std::size_t start = 0; start < records.size();) {
        start = saveTransactionChunk(records, start);
    }
}

std::size_t LocalDbService::saveTransactionChunk(const json& records, std::size_t start,
                                                 const std::function<bool()>& stopEarly) {
    requireArray(records, "transactions");
    const std::size_t total = records.size();
    if (start >= total) {
        return start;
    }
    std::size_t end = std::min(start + transactionChunkSize, total);
    requireRecords(records, start, end, "transaction");
    devLog("LOCAL SAVE: prepared rows " + std::to_string(start + 1) + " - " + std::to_string(end) +
           " of " + std::to_string(total));

    const auto started = std::chrono::steady_clock::now();
    auto& db = database();
    store::WriteTransaction transaction(db);
    const auto queued = queuedIds(db, queuedTransactionIdsSql);
    std::size_t skipped = 0;
    SQLite::Statement insert(db, insertTransactionSql);
    SQLite::Statement placeBefore(
        db, "SELECT accountid, transaction_date FROM transactions WHERE id = ? LIMIT 1");
    store::DownloadedRowPlaces places;
    std::string newestClock;
    for (std::size_t index = start; index < end; ++index) {
        const std::size_t done = index - start;
        if (stopEarly && done > 0 && done % rowsBetweenStopChecks == 0 && stopEarly()) {
            end = index;
            break;
        }
        noteNewestClock(newestClock, records[index]);
        if (isQueued(queued, records[index])) {
            ++skipped;
            continue;
        }
        notePlaces(places, placeBefore, records[index]);
        bindTransactionRecord(insert, records[index]);
        insert.exec();
        insert.reset();
    }
    places.keep();
    if (!newestClock.empty()) {
        store::observeChangeClock(newestClock);
    }
    transaction.commit();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);

    logSkipped(skipped, "of rows " + std::to_string(start + 1) + " - " + std::to_string(end));
    devLog("LOCAL SAVE: committed " + std::to_string(end) + " / " + std::to_string(total) + " in " +
           std::to_string(elapsed.count()) + " ms");
    return end;
}

void LocalDbService::clearDataForAccountOwnerSwitch() {
    auto& db = database();
    store::WriteTransaction transaction(db);
    db.exec("DELETE FROM pending_sync");
    db.exec("DELETE FROM transactions");
    db.exec("DELETE FROM accounts");
    // What this device kept of the old owner's accounts beside their rows. The imported ids'
    // table exists only once something was imported.
    if (db.tableExists("imported_bank_ids")) {
        db.exec("DELETE FROM imported_bank_ids");
    }
    db.exec("DELETE FROM reconcile_statements");
    db.exec("DELETE FROM reconcile_drafts");
    SQLite::Statement forgetLastSync(db, "DELETE FROM app_state WHERE key IN (?, ?)");
    store::bindAll(forgetLastSync, AppStateKey::lastSyncTimestamp,
                   AppStateKey::balancesDownloadedFrom);
    forgetLastSync.exec();
    transaction.commit();
}
