// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A bank statement the register was reconciled with: its closing date and balance, and when the
// reconciliation was finished (local timestamp). Kept on this device only; the server never
// hears of it.
struct ReconcileStatement {
    std::string statementDate; // "YYYY-MM-DD"
    std::int64_t endingBalance = 0;
    std::string finishedAt;

    bool operator==(const ReconcileStatement&) const = default;
};

// A reconciliation put aside with "Later": the texts as typed (not checked, so that nothing the
// user typed is lost) and the rows ticked so far.
struct ReconcileDraft {
    std::string statementDate;
    std::string endingBalance;
    std::vector<std::string> tickedIds;

    bool operator==(const ReconcileDraft&) const = default;
};

// What the reconcile view of one account starts from, read at one moment.
struct ReconcileSession {
    std::optional<ReconcileStatement> lastStatement;
    // Every live row not reconciled yet (uncleared, or cleared after the last statement's date),
    // in register order.
    std::vector<RegisterTransaction> unreconciledRows;
    // The amounts of the reconciled rows added up; it equals the last statement's ending balance
    // unless a reconciled row was changed or deleted since.
    std::int64_t reconciledTotal = 0;
    std::optional<ReconcileDraft> draft;
};
