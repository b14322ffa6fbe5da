// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/sql_value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where a row stands (or stood before a change) in its account's register. Register order is
// date, then deposits (amount > 0) before everything else, then created_at (missing first),
// then id.
struct TransactionPosition {
    std::string id;
    std::string accountId;
    std::string transactionDate;
    std::int64_t amount = 0;
    std::optional<std::string> createdAt;

    // 0 for a deposit, 1 for a payment or a zero amount.
    int directionRank() const { return amount > 0 ? 0 : 1; }
    // created_at as the recalculation takes it: the empty text when missing.
    std::string createdAtText() const { return createdAt.value_or(std::string()); }

    // The five values of a transaction row; missing or NULL values give empty texts and 0.
    static TransactionPosition fromRow(const TransactionRow& row);

    bool operator==(const TransactionPosition&) const = default;
};

// Negative when a comes before b in register order, 0 when all four keys are equal, positive
// otherwise. A missing created_at counts as the empty text.
int compareTransactionPositions(const TransactionPosition& a, const TransactionPosition& b);

// An account's balances as a recalculation left them: every live row from the recalculated
// position on, in register order, with its balance, and the row just before that position (none
// when the position is the account's first). With it a window that holds the account's rows can
// show the change without reading them again.
struct RecalculatedBalances {
    std::optional<std::string> rowBefore;
    std::vector<std::pair<std::string, std::int64_t>> rows; // id, balance
};

// What an add, edit or delete reports: per account whose balances may have changed, the earliest
// position among the touched rows before and after the change, in first-seen account order; the
// ids of the rows it wrote; and, once recalculateFrom has run, each account's new balances.
struct LocalTransactionMutationResult {
    std::vector<std::pair<std::string, TransactionPosition>> earliestPositionByAccount;
    std::vector<std::string> changedIds;
    // Shared, so that handing them on to the window copies none of the rows.
    std::vector<std::pair<std::string, std::shared_ptr<const RecalculatedBalances>>>
        balancesByAccount;

    // Enters `position` for its account unless the account already has an earlier or equal one.
    void includePosition(const TransactionPosition& position);
    const TransactionPosition* positionFor(const std::string& accountId) const;
    std::shared_ptr<const RecalculatedBalances> balancesFor(const std::string& accountId) const;
};
