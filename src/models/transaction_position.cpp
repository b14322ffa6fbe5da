// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/transaction_position.h"

// Derives register positions from rows, orders them, and keeps the earliest one touched per
// account. `fromRow` doesn't throw over a value of the wrong kind: an amount that isn't an integer
// becomes 0 and so ranks with the payments. `includePosition` uses the comparison to decide which
// position stays, and the two lookups search the per-account lists from the front.
TransactionPosition TransactionPosition::fromRow(const TransactionRow& row) {
    const auto& createdAt = valueOf(row, "created_at");
    const auto* amount = std::get_if<std::int64_t>(&valueOf(row, "amount"));
    return TransactionPosition{
        .id = sqlValueToText(valueOf(row, "id")),
        .accountId = sqlValueToText(valueOf(row, "accountid")),
        .transactionDate = sqlValueToText(valueOf(row, "transaction_date")),
        .amount = amount ? *amount : 0,
        .createdAt = isNull(createdAt) ? std::nullopt : std::optional(sqlValueToText(createdAt)),
    };
}

int compareTransactionPositions(const TransactionPosition& a, const TransactionPosition& b) {
    if (const int byDate = a.transactionDate.compare(b.transactionDate); byDate != 0) {
        return byDate;
    }
    // Deposits rank 0 and the rest 1, so on one date 500 against -200 gives 0 - 1 = -1 and the
    // deposit comes first.
    if (const int byDirection = a.directionRank() - b.directionRank(); byDirection != 0) {
        return byDirection;
    }
    if (const int byCreation = a.createdAtText().compare(b.createdAtText()); byCreation != 0) {
        return byCreation;
    }
    return a.id.compare(b.id);
}

void LocalTransactionMutationResult::includePosition(const TransactionPosition& position) {
    for (auto& [accountId, earliest] : earliestPositionByAccount) {
        if (accountId == position.accountId) {
            // An equal position doesn't replace the one already held. Returning after the match
            // keeps one entry per account.
            if (compareTransactionPositions(position, earliest) < 0) {
                earliest = position;
            }
            return;
        }
    }
    earliestPositionByAccount.emplace_back(position.accountId, position);
}

// Null when the account has no entry. The pointer leads into the vector, so a later
// `includePosition` that adds an account can invalidate it.
const TransactionPosition*
LocalTransactionMutationResult::positionFor(const std::string& accountId) const {
    for (const auto& [id, position] : earliestPositionByAccount) {
        if (id == accountId) {
            return &position;
        }
    }
    return nullptr;
}

std::shared_ptr<const RecalculatedBalances>
LocalTransactionMutationResult::balancesFor(const std::string& accountId) const {
    for (const auto& [id, balances] : balancesByAccount) {
        if (id == accountId) {
            return balances;
        }
    }
    return nullptr;
}
