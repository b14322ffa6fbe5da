// SPDX-License-Identifier: GPL-3.0-or-later
// Positions in register order and the running balances kept after every local change.

#include "common/cents.h"
#include "common/dev_log.h"
#include "common/local_time.h"
#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"
#include "services/store/sql_support.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Both queries split the account's live rows at the position, in register order. Two things
// differ from a plain key comparison:
// - A NULL created_at (rows downloaded without one, or upgraded from a file that had none) would
//   make every created_at comparison false and drop the row from both sides, so its amount went
//   missing from every later balance. It is taken as the empty text, as the position itself is,
//   and so is it in the ORDER BY here and in every register read: with NULL sorting before the
//   empty text in one place and equal to it in another, a NULL and an empty created_at on one
//   date and side would be walked in one order and shown in the other.
// - The leading date bound is implied by the OR below it; it is there so that the register index
//   can start at the position's date instead of walking the whole account.
const std::string balanceBeforePositionQuery =
    "SELECT id, balance FROM transactions WHERE accountid = ? AND is_deleted = 0 "
    "AND transaction_date <= ? AND ( transaction_date < ? "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END < ? ) "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END = ? "
    "AND COALESCE(created_at, '') < ? ) "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END = ? "
    "AND COALESCE(created_at, '') = ? AND id < ? ) )" +
    store::registerOrder("", store::RegisterDirection::newestFirst) + " LIMIT 1";

const std::string rowsFromPositionQuery =
    "SELECT id, amount, balance FROM transactions WHERE accountid = ? AND is_deleted = 0 "
    "AND transaction_date >= ? AND ( transaction_date > ? "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END > ? ) "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END = ? "
    "AND COALESCE(created_at, '') > ? ) "
    "OR ( transaction_date = ? AND CASE WHEN amount > 0 THEN 0 ELSE 1 END = ? "
    "AND COALESCE(created_at, '') = ? AND id >= ? ) )" +
    store::registerOrder();

// The parameters of both queries for one position.
std::vector<SqlValue> positionParameters(const std::string& accountId,
                                         const std::string& transactionDate,
                                         std::int64_t directionRank, const std::string& createdAt,
                                         const std::string& id) {
    return {accountId,       transactionDate, transactionDate, transactionDate,
            directionRank,   transactionDate, directionRank,   createdAt,
            transactionDate, directionRank,   createdAt,       id};
}

// Balances are only ever summed from whole cents: a stored amount or starting balance of another
// kind fails the recalculation (and rolls it back) instead of being guessed at.
std::int64_t wholeCents(const SqlValue& value, std::string_view column, const std::string& rowId) {
    if (const auto* cents = std::get_if<std::int64_t>(&value)) {
        return *cents;
    }
    throw RecordReadError("Transaction " + rowId + ": column '" + std::string(column) + "' holds " +
                          sqlValueKindName(value) + " where an integer is required");
}

bool holdsCents(const SqlValue& value, std::int64_t cents) {
    const auto* stored = std::get_if<std::int64_t>(&value);
    return stored && *stored == cents;
}

} // namespace

int LocalDbService::compareLocalTransactionPositions(const TransactionPosition& a,
                                                     const TransactionPosition& b) {
    return compareTransactionPositions(a, b);
}

std::optional<TransactionPosition>
LocalDbService::getLocalTransactionPosition(const std::string& id) {
    SQLite::Statement query(database(),
                            "SELECT id, accountid, transaction_date, amount, created_at "
                            "FROM transactions WHERE id = ? LIMIT 1");
    query.bind(1, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return TransactionPosition::fromRow(store::readRow(query));
}

RecalculatedBalances LocalDbService::recalculateLocalAccountBalanceFrom(
    const std::string& accountId, const std::string& transactionDate, std::int64_t amount,
    const std::string& createdAt, const std::string& id) {
    auto& db = database();
    store::WriteTransaction transaction(db);
    const auto parameters =
        positionParameters(accountId, transactionDate, amount > 0 ? 0 : 1, createdAt, id);

    // Read through SQLite's C interface: the walk can cover a whole register.
    store::RawStatement balanceBefore(db, balanceBeforePositionQuery, parameters);
    RecalculatedBalances recalculated;
    std::int64_t total = 0;
    if (balanceBefore.step()) {
        recalculated.rowBefore = balanceBefore.text(0);
        if (const SqlValue balance = balanceBefore.value(1); !isNull(balance)) {
            total = wholeCents(balance, "balance", *recalculated.rowBefore);
        }
    }

    store::RawStatement rowsFromPosition(db, rowsFromPositionQuery, parameters);
    std::vector<std::pair<std::string, std::int64_t>> changedBalances;
    while (rowsFromPosition.step()) {
        std::string rowId = rowsFromPosition.text(0);
        // A sum beyond 64 bits fails the recalculation rather than wrapping to a wrong balance.
        total = addCents(total, wholeCents(rowsFromPosition.value(1), "amount", rowId));
        // A NULL balance counts as 0; any other kind is rewritten with the sum.
        const SqlValue storedBalance = rowsFromPosition.value(2);
        if (isNull(storedBalance) ? total != 0 : !holdsCents(storedBalance, total)) {
            changedBalances.emplace_back(rowId, total);
        }
        recalculated.rows.emplace_back(std::move(rowId), total);
    }

    if (!changedBalances.empty()) {
        SQLite::Statement writeBalance(db, "UPDATE transactions SET balance = ? WHERE id = ?");
        for (const auto& [rowId, balance] : changedBalances) {
            store::bindAll(writeBalance, balance, rowId);
            writeBalance.exec();
            writeBalance.reset();
        }
    }

    SQLite::Statement account(db, "SELECT current_balance FROM accounts WHERE id = ? LIMIT 1");
    account.bind(1, accountId);
    if (!account.executeStep() || !holdsCents(store::readValue(account.getColumn(0)), total)) {
        SQLite::Statement writeAccount(
            db, "UPDATE accounts SET current_balance = ?, updated_at = ? WHERE id = ?");
        store::bindAll(writeAccount, total, localTimestampNow(), accountId);
        writeAccount.exec();
    }
    transaction.commit();

    devLog("Local balance recalculation: account=" + accountId +
           ", affected=" + std::to_string(recalculated.rows.size()) +
           ", changed=" + std::to_string(changedBalances.size()));
    return recalculated;
}

void LocalDbService::recalculateFrom(LocalTransactionMutationResult& result) {
    result.balancesByAccount.clear();
    for (const auto& [accountId, position] : result.earliestPositionByAccount) {
        result.balancesByAccount.emplace_back(
            accountId,
            std::make_shared<const RecalculatedBalances>(recalculateLocalAccountBalanceFrom(
                accountId, position.transactionDate, position.amount, position.createdAtText(),
                position.id)));
    }
}
