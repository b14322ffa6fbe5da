// SPDX-License-Identifier: GPL-3.0-or-later
// Inserting, editing and deleting register rows; the two rows of a transfer change together.
// Balances and queue items are the caller's next steps (recalculateFrom, addPendingSync), taken
// inside the caller's transaction when the whole change must commit as one.

#include "common/cents.h"
#include "common/local_time.h"
#include "rules/register_row_actions.h"
#include "services/store/local_db_service.h"
#include "services/store/new_rows.h"
#include "services/store/sql_support.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

std::vector<TransactionRow> readRows(SQLite::Database& db, const std::string& sql,
                                     const std::string& key) {
    SQLite::Statement query(db, sql);
    query.bind(1, key);
    return store::readAllRows(query);
}

TransactionRow readLiveRow(SQLite::Database& db, const std::string& id) {
    auto rows =
        readRows(db, "SELECT * FROM transactions WHERE id = ? AND is_deleted = 0 LIMIT 1", id);
    if (rows.empty()) {
        throw StateError("Local transaction not found: " + id);
    }
    return std::move(rows.front());
}

// The empty text is no group: such a row is edited and deleted alone.
std::string transferGroupOf(const TransactionRow& row) {
    return sqlValueToText(valueOf(row, "transfer_group_id"));
}

void includePositions(LocalTransactionMutationResult& result,
                      const std::vector<TransactionRow>& rows) {
    for (const auto& row : rows) {
        result.includePosition(TransactionPosition::fromRow(row));
    }
}

void includeChangedIds(LocalTransactionMutationResult& result,
                       const std::vector<TransactionRow>& rows) {
    for (const auto& row : rows) {
        result.changedIds.push_back(sqlValueToText(valueOf(row, "id")));
    }
}

} // namespace

void LocalDbService::insertLocalTransaction(const NewLocalTransaction& transaction) {
    store::insertNewLocalTransactions({transaction});
}

LocalTransactionMutationResult LocalDbService::updateLocalTransaction(const TransactionEdit& edit) {
    const std::string& id = edit.id;
    const std::string now = localTimestampNow();
    auto& db = database();
    store::WriteTransaction transaction(db);

    const TransactionRow row = readLiveRow(db, id);
    const bool positionChanged =
        valueOf(row, "transaction_date") != SqlValue(edit.transactionDate) ||
        valueOf(row, "amount") != SqlValue(edit.amount);
    const std::string group = transferGroupOf(row);
    // Refused before anything is written: the partner could not carry the opposite amount.
    const std::int64_t partnerAmount = group.empty() ? 0 : negateCents(edit.amount);

    const std::vector<TransactionRow> touched =
        group.empty() ? std::vector{row}
                      : readRows(db,
                                 "SELECT * FROM transactions WHERE transfer_group_id = ? AND "
                                 "is_deleted = 0" +
                                     store::registerOrder(),
                                 group);
    LocalTransactionMutationResult result;
    includeChangedIds(result, touched);
    if (positionChanged) {
        includePositions(result, touched);
    }

    SQLite::Statement update(db, "UPDATE transactions SET transaction_date = ?, checknumber = ?, "
                                 "payee = ?, amount = ?, category = ?, comment = ?, clr = ?, "
                                 "updated_at = ?, issync = ? WHERE id = ? AND is_deleted = 0");
    store::bindAll(update, edit.transactionDate, edit.checknumber, edit.payee, edit.amount,
                   edit.category, edit.comment, edit.clr, now, 0, id);
    update.exec();

    if (!group.empty()) {
        // The partner follows date and amount only; its own texts and cleared mark stay.
        SQLite::Statement mirror(db, "UPDATE transactions SET transaction_date = ?, amount = ?, "
                                     "updated_at = ?, issync = ? WHERE transfer_group_id = ? AND "
                                     "id <> ? AND is_deleted = 0");
        store::bindAll(mirror, edit.transactionDate, partnerAmount, now, 0, group, id);
        mirror.exec();
    }

    if (positionChanged) {
        includePositions(
            result,
            group.empty()
                ? readRows(db, "SELECT * FROM transactions WHERE id = ? AND is_deleted = 0", id)
                : readRows(db,
                           "SELECT * FROM transactions WHERE transfer_group_id = ? AND "
                           "is_deleted = 0",
                           group));
    }
    transaction.commit();
    return result;
}

LocalTransactionMutationResult LocalDbService::softDeleteLocalTransaction(const std::string& id) {
    const std::string now = localTimestampNow();
    auto& db = database();
    store::WriteTransaction transaction(db);

    const TransactionRow row = readLiveRow(db, id);
    const std::string group = transferGroupOf(row);

    const std::vector<TransactionRow> touched =
        group.empty() ? std::vector{row}
                      : readRows(db,
                                 "SELECT * FROM transactions WHERE transfer_group_id = ? AND "
                                 "is_deleted = 0",
                                 group);
    LocalTransactionMutationResult result;
    includeChangedIds(result, touched);
    includePositions(result, touched);

    // Deleting either row of a transfer deletes the pair.
    SQLite::Statement markDeleted(
        db, group.empty() ? "UPDATE transactions SET is_deleted = ?, deleted_at = ?, "
                            "updated_at = ?, issync = ? WHERE id = ? AND is_deleted = 0"
                          : "UPDATE transactions SET is_deleted = ?, deleted_at = ?, "
                            "updated_at = ?, issync = ? WHERE transfer_group_id = ? AND "
                            "is_deleted = 0");
    store::bindAll(markDeleted, 1, now, now, 0, group.empty() ? id : group);
    markDeleted.exec();
    transaction.commit();
    return result;
}

std::optional<RegisterTransaction> LocalDbService::setLocalTransactionCleared(const std::string& id,
                                                                              bool cleared) {
    const std::string now = localTimestampNow();
    auto& db = database();
    store::WriteTransaction transaction(db);

    // The stored row, not a copy the caller loaded earlier: a download may have changed it since,
    // and only the mark is this change's to write.
    RegisterTransaction row = RegisterTransaction::fromJson(readLiveRow(db, id));
    if (row.isCleared() == cleared) {
        return std::nullopt;
    }
    row.clr = toggledClearedMark(row);
    row.isSynced = false;
    // The partner of a transfer keeps its own mark, and its date and amount are not touched.
    SQLite::Statement update(db, "UPDATE transactions SET clr = ?, updated_at = ?, issync = ? "
                                 "WHERE id = ? AND is_deleted = 0");
    store::bindAll(update, row.clr, now, 0, id);
    update.exec();
    transaction.commit();
    return row;
}
