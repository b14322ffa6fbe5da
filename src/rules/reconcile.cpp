// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/reconcile.h"

#include "common/cents.h"

// Works out how far an account's cleared balance is from a statement, and builds the row that
// makes up the difference. Cleared rows up to the last statement's date are taken as part of the
// reconciled total; later cleared rows and ticked ones are added to it, up to the new statement
// date. Dates are compared as text, so they need a form that sorts by date, such as
// year-month-day.
std::int64_t openingBalance(const std::optional<ReconcileStatement>& lastStatement) {
    return lastStatement ? lastStatement->endingBalance : 0;
}

// The cut-off day itself is included. Without an earlier statement there is no cut-off, and no row
// counts as reconciled.
bool isReconciled(const RegisterTransaction& row, const std::optional<std::string>& cutOff) {
    return cutOff && row.isCleared() && row.transactionDate <= *cutOff;
}

bool isListedForStatement(const RegisterTransaction& row, std::string_view statementDate) {
    return !row.isCleared() && row.transactionDate <= statementDate;
}

ReconcileFigures reconcileFigures(const std::optional<ReconcileStatement>& lastStatement,
                                  std::int64_t reconciledTotal, std::string_view statementDate,
                                  std::int64_t statementBalance,
                                  const std::vector<RegisterTransaction>& rows,
                                  const std::set<std::string>& tickedIds) {
    const auto cutOff = lastStatement ? std::optional(lastStatement->statementDate) : std::nullopt;
    ReconcileFigures figures;
    figures.openingBalance = openingBalance(lastStatement);
    figures.statementBalance = statementBalance;
    figures.clearedBalance = reconciledTotal;
    for (const auto& row : rows) {
        // Reconciled rows are already in the starting total and would be counted twice. An
        // uncleared row from before the cut-off is not skipped, so it can still be ticked.
        if (row.transactionDate > statementDate || isReconciled(row, cutOff)) {
            continue;
        }
        // From a total of 10000, a cleared -2500 and a ticked 1000 lead to 8500; a statement
        // balance of 9000 then leaves a difference of 500.
        if (row.isCleared() || tickedIds.contains(row.id)) {
            figures.clearedBalance = addCents(figures.clearedBalance, row.amount);
        }
    }
    figures.difference = subtractCents(statementBalance, figures.clearedBalance);
    return figures;
}

ReconcileFigures reconcileFigures(const ReconcileSession& session, std::string_view statementDate,
                                  std::int64_t statementBalance,
                                  const std::set<std::string>& tickedIds) {
    return reconcileFigures(session.lastStatement, session.reconciledTotal, statementDate,
                            statementBalance, session.unreconciledRows, tickedIds);
}

std::vector<std::string> tickedListedIds(const std::vector<RegisterTransaction>& rows,
                                         std::string_view statementDate,
                                         const std::set<std::string>& tickedIds) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        // Ticks on rows outside the list, such as those dated after the statement, are dropped.
        // The ids come out in the order of the rows, not of the set.
        if (isListedForStatement(row, statementDate) && tickedIds.contains(row.id)) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

// Positive when the reconciled rows now add up to more than the last statement's ending balance:
// 10300 against 10000 gives 300.
std::int64_t reconciledDrift(const std::optional<ReconcileStatement>& lastStatement,
                             std::int64_t reconciledTotal) {
    return lastStatement ? subtractCents(reconciledTotal, lastStatement->endingBalance) : 0;
}

bool offersAdjustment(std::optional<std::int64_t> difference, bool anyListedRowTicked) {
    if (!difference || *difference == 0) {
        return false;
    }
    // Compared without negating, which the lowest 64-bit amount could not take.
    const bool small =
        *difference >= -smallReconcileDifference && *difference <= smallReconcileDifference;
    // A large difference is offered for adjustment only once a listed row is ticked.
    return anyListedRowTicked || small;
}

NewLocalTransaction reconcileAdjustmentRow(const std::string& id, const std::string& accountId,
                                           const std::string& statementDate,
                                           std::int64_t difference) {
    NewLocalTransaction row;
    row.id = id;
    row.accountId = accountId;
    row.transactionDate = statementDate;
    row.payee = std::string(reconcileAdjustmentPayee);
    // The sign is kept: a difference of 500 becomes a row of 500, which raises a cleared balance
    // of 8500 to the statement's 9000 once it is counted.
    row.amount = difference;
    return row;
}
