// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/transaction_store.h"

namespace korrowin::server::sync::transaction_store {

using db::optionalText;
using db::Session;
using db::Sql;
namespace {
// Moves register rows between TransactionRow and the database with named statements run in the
// caller's transaction. find reads a row and save writes all its columns back, so a caller that
// changes a few fields should start from the found row or the others are overwritten.
// mirrorOntoPartners and softDelete instead change stored rows in place and return the account and
// date of each row they touched. All three writes set changed_at from the stamp.
const Sql selectRow{"select_transaction",
                    "SELECT account_id, transaction_date, checknumber, payee, category, comment, "
                    "amount, clr, source_transfer_name, transfer_accountid, transfer_group_id, "
                    "transaction_type, created_at, updated_at, is_deleted, deleted_at "
                    "FROM transactions WHERE owner_id = $1::uuid AND id = $2"};
// The parameters follow the order in which save passes them, from the owner as $1 to the stamp as
// $19. On a conflict the listed columns are replaced, nulls included, so a field that is none in
// the row clears the stored value. The balance is not listed and therefore survives an update.
const Sql upsertRow{
    "upsert_transaction",
    "INSERT INTO transactions (owner_id, id, account_id, transaction_date, checknumber, payee, "
    "category, comment, amount, clr, source_transfer_name, transfer_accountid, transfer_group_id, "
    "transaction_type, created_at, updated_at, is_deleted, deleted_at, changed_at) "
    "VALUES ($1::uuid, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, "
    "$18, $19::timestamptz) "
    "ON CONFLICT (owner_id, id) DO UPDATE SET account_id = excluded.account_id, "
    "transaction_date = excluded.transaction_date, checknumber = excluded.checknumber, "
    "payee = excluded.payee, category = excluded.category, comment = excluded.comment, "
    "amount = excluded.amount, clr = excluded.clr, "
    "source_transfer_name = excluded.source_transfer_name, "
    "transfer_accountid = excluded.transfer_accountid, "
    "transfer_group_id = excluded.transfer_group_id, "
    "transaction_type = excluded.transaction_type, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, is_deleted = excluded.is_deleted, "
    "deleted_at = excluded.deleted_at, changed_at = excluded.changed_at"};
// Deleted accounts are returned too, with their flag, so that a caller can tell a deleted account
// from one the owner never had.
const Sql selectAccountState{
    "select_account_state",
    "SELECT name, is_deleted FROM accounts WHERE owner_id = $1::uuid AND id = $2"};
// The joined copy holds each row as it was: the earlier of its old and new date is returned.
const Sql mirrorPartners{
    "mirror_transfer_partners",
    "UPDATE transactions AS t SET transaction_date = $4, amount = $5, updated_at = $6, "
    "changed_at = $7::timestamptz FROM transactions AS old "
    "WHERE t.owner_id = $1::uuid AND t.transfer_group_id = $2 AND t.id <> $3 "
    "AND NOT t.is_deleted AND old.owner_id = t.owner_id AND old.id = t.id "
    "RETURNING t.account_id, least(old.transaction_date, t.transaction_date)"};
// Rows already deleted are skipped, which keeps their first deletion time and means that deleting
// again returns no places.
const Sql deleteGroup{"soft_delete_transfer_group",
                      "UPDATE transactions SET is_deleted = true, deleted_at = $3, "
                      "updated_at = $3, changed_at = $4::timestamptz "
                      "WHERE owner_id = $1::uuid AND transfer_group_id = $2 AND NOT is_deleted "
                      "RETURNING account_id, transaction_date"};
const Sql deleteRow{"soft_delete_transaction",
                    "UPDATE transactions SET is_deleted = true, deleted_at = $3, "
                    "updated_at = $3, changed_at = $4::timestamptz "
                    "WHERE owner_id = $1::uuid AND id = $2 AND NOT is_deleted "
                    "RETURNING account_id, transaction_date"};

// Relies on each RETURNING list giving the account first and the date second. There is one place
// per row, so an account can appear more than once, and no matching row gives an empty vector.
std::vector<RowPlace> placesOf(const pqxx::result& rows) {
    std::vector<RowPlace> places;
    for (const auto& row : rows) {
        places.push_back({row[0].as<std::string>(), row[1].as<std::string>()});
    }
    return places;
}
} // namespace

std::optional<TransactionRow> find(Session& session, pqxx::work& transaction,
                                   const std::string& ownerId, const std::string& id) {
    // A soft-deleted row is found as well; the caller has to look at isDeleted.
    const auto rows = session.exec(transaction, selectRow, ownerId, id);
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto r = rows[0];
    TransactionRow row;
    // The id is not among the selected columns, so it comes from the argument.
    row.id = id;
    // The indexes follow the column order of selectRow, from 0 for account_id to 15 for
    // deleted_at; a column added in the middle shifts all that come after it.
    row.accountId = r[0].as<std::string>();
    row.transactionDate = r[1].as<std::string>();
    row.checknumber = optionalText(r[2]);
    row.payee = r[3].as<std::string>();
    row.category = optionalText(r[4]);
    row.comment = optionalText(r[5]);
    row.amount = r[6].as<std::int64_t>();
    row.clr = optionalText(r[7]);
    row.sourceTransferName = optionalText(r[8]);
    row.transferAccountId = optionalText(r[9]);
    row.transferGroupId = optionalText(r[10]);
    row.transactionType = r[11].as<std::string>();
    row.createdAt = optionalText(r[12]);
    row.updatedAt = optionalText(r[13]);
    row.isDeleted = r[14].as<bool>();
    row.deletedAt = optionalText(r[15]);
    return row;
}

void save(Session& session, pqxx::work& transaction, const std::string& ownerId,
          const TransactionRow& row, const ChangeStamp& stamp) {
    session.exec(transaction, upsertRow, ownerId, row.id, row.accountId, row.transactionDate,
                 row.checknumber, row.payee, row.category, row.comment, row.amount, row.clr,
                 row.sourceTransferName, row.transferAccountId, row.transferGroupId,
                 row.transactionType, row.createdAt, row.updatedAt, row.isDeleted, row.deletedAt,
                 stamp.at);
}

std::optional<AccountState> accountState(Session& session, pqxx::work& transaction,
                                         const std::string& ownerId, const std::string& accountId) {
    const auto rows = session.exec(transaction, selectAccountState, ownerId, accountId);
    if (rows.empty()) {
        return std::nullopt;
    }
    return AccountState{rows[0][0].as<std::string>(), rows[0][1].as<bool>()};
}

std::vector<RowPlace> mirrorOntoPartners(Session& session, pqxx::work& transaction,
                                         const std::string& ownerId, const TransactionRow& row,
                                         const ChangeStamp& stamp) {
    // The row must be in a transfer group: none cannot be dereferenced, and empty text would match
    // the owner's other live rows that hold empty text. The row itself is left out by its id, so
    // it needs its own save. With an amount of -2500 the partner gets 2500; a partner moved from
    // the 10th to the 20th of a month is returned with the 10th.
    return placesOf(session.exec(transaction, mirrorPartners, ownerId, *row.transferGroupId, row.id,
                                 row.transactionDate, -row.amount,
                                 row.updatedAt.value_or(stamp.rowTime), stamp.at));
}

std::vector<RowPlace> softDelete(Session& session, pqxx::work& transaction,
                                 const std::string& ownerId, const TransactionRow& row,
                                 const ChangeStamp& stamp) {
    // An empty group id means no transfer, so it must take the single-row path. The group
    // statement reaches this row through its stored group id. The passed row keeps its old
    // isDeleted, and saving it afterwards would bring the stored row back.
    if (row.inTransferGroup()) {
        return placesOf(session.exec(transaction, deleteGroup, ownerId, *row.transferGroupId,
                                     stamp.rowTime, stamp.at));
    }
    return placesOf(session.exec(transaction, deleteRow, ownerId, row.id, stamp.rowTime, stamp.at));
}

} // namespace korrowin::server::sync::transaction_store
