// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/account_balances.h"

#include "core/common/errors.h"

namespace korrowin::server::sync {

using common::InvalidInput;
using db::Session;
using db::Sql;

namespace {
const Sql updateRowBalances{
    "recalculate_row_balances",
    "UPDATE transactions AS t SET balance = ordered.running, changed_at = $3::timestamptz "
    "FROM (SELECT id, sum(amount) OVER (ORDER BY transaction_date, "
    "CASE WHEN amount > 0 THEN 0 ELSE 1 END, created_at NULLS FIRST, id "
    "ROWS UNBOUNDED PRECEDING) AS running "
    "FROM transactions WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted) "
    "AS ordered "
    "WHERE t.owner_id = $1::uuid AND t.id = ordered.id AND t.balance <> ordered.running"};
const Sql updateAccountBalance{
    "recalculate_account_balance",
    "UPDATE accounts SET current_balance = total.amount, changed_at = $3::timestamptz "
    "FROM (SELECT coalesce(sum(amount), 0) AS amount FROM transactions "
    "WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted) AS total "
    "WHERE owner_id = $1::uuid AND id = $2 AND current_balance <> total.amount"};
} // namespace

void recalculateAccountBalances(Session& session, pqxx::work& transaction,
                                const std::string& ownerId, const std::string& accountId,
                                const ChangeStamp& stamp) {
    // The sums are numeric; only storing one that a bigint cannot hold fails.
    try {
        session.exec(transaction, updateRowBalances, ownerId, accountId, stamp.at);
        session.exec(transaction, updateAccountBalance, ownerId, accountId, stamp.at);
    } catch (const pqxx::data_exception&) {
        throw InvalidInput("The balance of account " + accountId +
                           " would pass the largest amount that can be kept");
    }
}

} // namespace korrowin::server::sync
