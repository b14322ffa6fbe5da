// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/changes/reconcile_change_service.h"

#include "common/local_time.h"
#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

#include <set>

namespace {

// The statement as the stored register explains it now, refused when it does not balance.
void checkStatement(const StatementFinish& finish) {
    // finishStatement calls this inside its own transaction and before its first write, so the
    // session read here is the state the marks and the adjustment are then written over.
    const auto session = LocalDbService::getReconcileSession(finish.accountId);
    const auto& last = session.lastStatement;
    // Both dates are "YYYY-MM-DD" text, so comparing them as strings compares them as dates. An
    // equal date is refused too: after a statement of 2024-03-31 the earliest accepted one is
    // 2024-04-01. An account with no statement yet takes any date.
    if (last && finish.statementDate <= last->statementDate) {
        throw ReconcileError("The statement date must be after the last reconciled statement (" +
                             last->statementDate + ").");
    }
    // The set folds an id ticked twice into one, so the size comparison below counts distinct
    // rows.
    const std::set<std::string> ticked(finish.tickedIds.begin(), finish.tickedIds.end());
    if (tickedListedIds(session.unreconciledRows, finish.statementDate, ticked).size() !=
        ticked.size()) {
        throw ReconcileError("A ticked row is no longer an uncleared row of this statement.");
    }
    const auto figures =
        reconcileFigures(session, finish.statementDate, finish.endingBalance, ticked);
    const std::int64_t adjustment = finish.adjustment ? finish.adjustment->amount : 0;
    // Caught apart from the comparison below, which a zero adjustment would pass whenever the
    // difference is 0, and a row of no amount would be written.
    if (finish.adjustment && adjustment == 0) {
        throw ReconcileError("An adjustment of $0.00 explains nothing.");
    }
    // Without an adjustment the difference must be exactly 0. With a difference of -250, only a
    // confirmed adjustment of -250 passes; one of 250, or none, is refused.
    if (figures.difference != adjustment) {
        // Below the window, which alone knows the user's money format: the default one.
        const MoneyFormat format;
        throw ReconcileError("The register no longer explains the statement: the difference is " +
                             formatMoney(figures.difference, format) + ", not " +
                             formatMoney(adjustment, format) + ".");
    }
}

} // namespace

void ReconcileChangeService::finishStatement(const StatementFinish& finish) {
    store::WriteTransaction transaction(LocalDbService::database());
    checkStatement(finish);
    // An id listed twice does no harm: the second call finds the mark already set, returns none
    // and queues nothing.
    for (const auto& id : finish.tickedIds) {
        RegisterChangeService::setTransactionCleared(id, true);
    }
    if (const auto& adjustment = finish.adjustment) {
        RegisterChangeService::addTransaction(
            {.row = reconcileAdjustmentRow(adjustment->id, finish.accountId, finish.statementDate,
                                           adjustment->amount),
             .partner = std::nullopt});
        // Folded into the row's "create" item, which then carries the mark to the server.
        RegisterChangeService::setTransactionCleared(adjustment->id, true);
    }
    // The statement and the removal of the draft belong to the same commit as the rows, so a
    // failure in either takes the cleared marks back as well.
    LocalDbService::recordReconcileStatement(finish.accountId,
                                             {.statementDate = finish.statementDate,
                                              .endingBalance = finish.endingBalance,
                                              .finishedAt = localTimestampNow()});
    LocalDbService::removeReconcileDraft(finish.accountId);
    transaction.commit();
}
