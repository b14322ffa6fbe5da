// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "models/transaction_edit.h"
#include "models/transaction_position.h"
#include "rules/transaction_save.h"

#include <optional>
#include <string>

// The changes the user makes to register rows, each one whole: the rows, the running balances of
// every account it touches (from the earliest changed position) and its one queue item commit
// in a single database transaction, in that order, or not at all. A crash or a failure in any
// step leaves the store as it was before the change, never a row with stale balances or a change
// the server would never hear of.
//
// Each returns what it changed, so that a window can re-read only that: for the row changes, the
// earliest changed position of every account touched (its rows before that position and their
// balances are as they were).
//
// Every operation throws on failure (StateError for a row that is missing or deleted, SQLite's
// errors, std::overflow_error for an amount that cannot be carried) and has then written nothing.
class RegisterChangeService {
public:
    RegisterChangeService() = delete;

    // A new row, and for a transfer its partner: both rows, each account recalculated from its
    // row's place, and one "create" item for the row that names the partner.
    static LocalTransactionMutationResult addTransaction(const NewTransactionRows& rows);

    // Writes the edit over the stored live row (a transfer partner follows its date and amount),
    // recalculates each account touched and queues one "update" item with the row's full payload.
    static LocalTransactionMutationResult editTransaction(const TransactionEdit& edit);

    // Deletes the row, and a transfer partner with it, recalculates both accounts and queues one
    // "delete" item for this row, which the server takes as the delete of both: the partner's own
    // items go. A row or transfer whose create has not been uploaded yet leaves no item at all.
    static LocalTransactionMutationResult deleteTransaction(const std::string& id);

    // Gives the stored row the cleared mark (cleared: "C") or takes it away, changing nothing else,
    // and queues one "update" item. The row is read by id when this runs, so values a download
    // wrote since the caller loaded its copy stay. Returns the row as now stored (no other row
    // or balance changes), or none, having written nothing, when it already has the asked state.
    static std::optional<RegisterTransaction> setTransactionCleared(const std::string& id,
                                                                    bool cleared);
};
