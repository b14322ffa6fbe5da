// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/account_balances.h"

#include "core/common/errors.h"

namespace korrowin::server::sync {

using common::InvalidInput;
using db::Session;
using db::Sql;

namespace {
// Both statements walk the register index: forward over the rows from the date, and backward for
// the single row before it or the last row, whose ORDER BY is the index's order reversed.
const std::string lastRowFirst =
    " ORDER BY transaction_date DESC, CASE WHEN amount > 0 THEN 0 ELSE 1 END DESC, "
    "created_at DESC NULLS LAST, id DESC LIMIT 1";
const std::string rowBalancesText =
    "WITH opening AS (SELECT coalesce((SELECT balance FROM transactions "
    "WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted AND transaction_date < $3" +
    lastRowFirst +
    "), 0) AS balance) "
    "UPDATE transactions AS t SET balance = ordered.running "
    "FROM (SELECT id, (SELECT balance FROM opening) + sum(amount) OVER (ORDER BY "
    "transaction_date, CASE WHEN amount > 0 THEN 0 ELSE 1 END, created_at NULLS FIRST, id "
    "ROWS UNBOUNDED PRECEDING) AS running "
    "FROM transactions WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted "
    "AND transaction_date >= $3) AS ordered "
    "WHERE t.owner_id = $1::uuid AND t.id = ordered.id AND t.balance <> ordered.running";
// Run after the rows are written: the last live row's balance is the account's.
const std::string accountBalanceText =
    "UPDATE accounts SET current_balance = last.balance, changed_at = $3::timestamptz "
    "FROM (SELECT coalesce((SELECT balance FROM transactions "
    "WHERE owner_id = $1::uuid AND account_id = $2 AND NOT is_deleted" +
    lastRowFirst +
    "), 0) AS balance) AS last "
    "WHERE owner_id = $1::uuid AND id = $2 AND current_balance <> last.balance";
const Sql updateRowBalances{"recalculate_row_balances_from", rowBalancesText.c_str()};
const Sql updateAccountBalance{"recalculate_account_balance_from_last_row",
                               accountBalanceText.c_str()};
} // namespace

void recalculateAccountBalances(Session& session, pqxx::work& transaction,
                                const std::string& ownerId, const std::string& accountId,
                                const std::string& fromDate, const ChangeStamp& stamp) {
    // The sums are numeric; only storing one that a bigint cannot hold fails.
    try {
        session.exec(transaction, updateRowBalances, ownerId, accountId, fromDate);
        session.exec(transaction, updateAccountBalance, ownerId, accountId, stamp.at);
    } catch (const pqxx::data_exception&) {
        throw InvalidInput("The balance of account " + accountId +
                           " would pass the largest amount that can be kept");
    }
}

} // namespace korrowin::server::sync
