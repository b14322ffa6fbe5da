// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a statement cannot be finished as asked: its date does not come after the last
// statement's, or the register no longer explains it (a row changed since the view was read).
class ReconcileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The adjustment row the user confirmed: the id it is written with and its amount.
struct ConfirmedAdjustment {
    std::string id;
    std::int64_t amount = 0;
};

// A statement the user has explained: the rows ticked in the reconcile view and, for a difference
// the rows do not explain, the adjustment the user confirmed.
struct StatementFinish {
    std::string accountId;
    std::string statementDate; // "YYYY-MM-DD"
    std::int64_t endingBalance = 0;
    std::vector<std::string> tickedIds;
    std::optional<ConfirmedAdjustment> adjustment;
};

// Finishing a reconciliation is one change of the register like any other, only larger: it
// commits whole or not at all.
class ReconcileChangeService {
public:
    ReconcileChangeService() = delete;

    // In one database transaction: checks the statement against the register as stored now (its
    // date after the last statement's; the cleared rows up to it, the ticked rows and the
    // adjustment add up to the ending balance), gives each ticked row the cleared mark with one
    // "update" item, writes the adjustment (reconcileAdjustmentRow) as a new cleared row with one
    // "create" item and its account's balances recalculated, records the statement and drops the
    // account's draft. Throws ReconcileError, StateError (a ticked row is gone) or SQLite's errors,
    // having written nothing.
    static void finishStatement(const StatementFinish& finish);
};
