// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/new_local_transaction.h"
#include "models/reconcile_records.h"
#include "models/register_transaction.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The arithmetic of reconciling a register with a bank statement, in cents.
//
// A row is reconciled when it is cleared and dated on or before the last finished statement's
// date (the account's cut-off). The statement's ending balance is what the bank has seen up to
// its date, so the register explains it when the rows already cleared up to that date and the
// rows the user ticks add up to it: that sum is the cleared balance. It is worked out as the
// reconciled rows' total (which a finish makes equal to the statement's ending balance, the next
// statement's opening balance), plus the cleared rows since the cut-off up to the statement
// date, plus the ticked rows. A reconciled row changed after its statement was finished moves
// the reconciled total away from the opening balance, and the difference shows it, as the bank
// still has the row as it was.
//
// Sums that leave the 64-bit range throw std::overflow_error.

inline constexpr std::string_view reconcileAdjustmentPayee = "Reconciliation adjustment";

// The balance the next statement opens with: the last finished statement's ending balance, 0
// before the first.
std::int64_t openingBalance(const std::optional<ReconcileStatement>& lastStatement);

// Whether the row lies in a finished statement: cleared and dated on or before `cutOff`.
bool isReconciled(const RegisterTransaction& row, const std::optional<std::string>& cutOff);

// Whether the reconcile view lists the row for a statement of `statementDate`: not cleared, and
// dated on or before it (a row left outstanding by an earlier statement is listed again).
bool isListedForStatement(const RegisterTransaction& row, std::string_view statementDate);

struct ReconcileFigures {
    std::int64_t openingBalance = 0;
    // The reconciled rows' total, plus the cleared rows since the cut-off up to the statement
    // date, plus the ticked rows the view lists.
    std::int64_t clearedBalance = 0;
    std::int64_t statementBalance = 0;
    // Statement balance less cleared balance: zero exactly when the statement is explained, and
    // otherwise the amount an adjustment row must carry.
    std::int64_t difference = 0;

    bool operator==(const ReconcileFigures&) const = default;
};

// The figures for a statement of `statementDate`, which comes after the cut-off, closing at
// `statementBalance`. `reconciledTotal` is the reconciled rows' total; `rows` may be the whole
// register or only its rows not reconciled (reconciled ones among them count through the total).
// Ticks of rows the view does not list for this date (cleared, later, or unknown) count for
// nothing.
ReconcileFigures reconcileFigures(const std::optional<ReconcileStatement>& lastStatement,
                                  std::int64_t reconciledTotal, std::string_view statementDate,
                                  std::int64_t statementBalance,
                                  const std::vector<RegisterTransaction>& rows,
                                  const std::set<std::string>& tickedIds);

// The figures of `session` (the view's rows and the reconciled total as read) for a statement.
ReconcileFigures reconcileFigures(const ReconcileSession& session, std::string_view statementDate,
                                  std::int64_t statementBalance,
                                  const std::set<std::string>& tickedIds);

// The ticked rows that the view lists for the statement date, in the order of `rows`: the rows a
// finish gives the cleared mark.
std::vector<std::string> tickedListedIds(const std::vector<RegisterTransaction>& rows,
                                         std::string_view statementDate,
                                         const std::set<std::string>& tickedIds);

// An adjustment row is offered for a difference of at most this much (10.00) before any row is
// ticked: about what a fee or the interest the register lacks comes to. A larger difference is
// mostly rows not ticked yet, which an adjustment would write away unseen.
inline constexpr std::int64_t smallReconcileDifference = 1000;

// Whether "Adjust and Finish" is offered: there is a difference (none while the entries cannot
// be read), and a listed row is ticked or the difference is small.
bool offersAdjustment(std::optional<std::int64_t> difference, bool anyListedRowTicked);

// How far the reconciled rows have moved from the last statement since it was finished (a
// reconciled row edited, deleted or unticked): their total less its ending balance; 0 when they
// still agree or there is no statement. The next finish takes the change in.
std::int64_t reconciledDrift(const std::optional<ReconcileStatement>& lastStatement,
                             std::int64_t reconciledTotal);

// The row that closes a difference: dated on the statement date, payee "Reconciliation
// adjustment", the difference as its amount. It is written like any new row and then cleared.
NewLocalTransaction reconcileAdjustmentRow(const std::string& id, const std::string& accountId,
                                           const std::string& statementDate,
                                           std::int64_t difference);
