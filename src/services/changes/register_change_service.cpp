// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/changes/register_change_service.h"

#include "rules/register_row_actions.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

namespace {

// Where a new row stands, read back as stored (created_at is set by the insert).
TransactionPosition storedPosition(const std::string& id) {
    const auto position = LocalDbService::getLocalTransactionPosition(id);
    if (!position) {
        throw StateError("Local transaction not found: " + id);
    }
    return *position;
}

} // namespace

LocalTransactionMutationResult
RegisterChangeService::addTransaction(const NewTransactionRows& rows) {
    store::WriteTransaction transaction(LocalDbService::database());
    LocalDbService::insertLocalTransaction(rows.row);
    if (rows.partner) {
        LocalDbService::insertLocalTransaction(*rows.partner);
    }
    LocalTransactionMutationResult positions;
    positions.includePosition(storedPosition(rows.row.id));
    positions.changedIds.push_back(rows.row.id);
    if (rows.partner) {
        positions.includePosition(storedPosition(rows.partner->id));
        positions.changedIds.push_back(rows.partner->id);
    }
    LocalDbService::recalculateFrom(positions);
    LocalDbService::addPendingSync("create", rows.row.id, "transaction",
                                   newTransactionPayload(rows));
    transaction.commit();
    return positions;
}

LocalTransactionMutationResult RegisterChangeService::editTransaction(const TransactionEdit& edit) {
    store::WriteTransaction transaction(LocalDbService::database());
    // The dialog does not edit the cleared mark, and the window's copy of it can be older than
    // the stored one (a download while the dialog was open): the stored mark stays, here and in
    // what the server is sent.
    TransactionEdit keepingTheMark = edit;
    keepingTheMark.clr = LocalDbService::getLocalTransactionClearedMark(edit.id);
    // The server is told which fields this edit changed, so that another device's change of
    // other fields of the row survives it.
    const auto before = LocalDbService::getFullTransactionSyncPayload(edit.id);
    auto positions = LocalDbService::updateLocalTransaction(keepingTheMark);
    LocalDbService::recalculateFrom(positions);
    LocalDbService::addPendingSync("update", edit.id, "transaction",
                                   transactionUpdatePayload(keepingTheMark), before);
    transaction.commit();
    return positions;
}

LocalTransactionMutationResult RegisterChangeService::deleteTransaction(const std::string& id) {
    store::WriteTransaction transaction(LocalDbService::database());
    auto positions = LocalDbService::softDeleteLocalTransaction(id);
    LocalDbService::recalculateFrom(positions);
    LocalDbService::addPendingSync("delete", id, "transaction", deletedTransactionPayload(id));
    transaction.commit();
    return positions;
}

std::optional<RegisterTransaction>
RegisterChangeService::setTransactionCleared(const std::string& id, bool cleared) {
    store::WriteTransaction transaction(LocalDbService::database());
    const auto before = LocalDbService::getFullTransactionSyncPayload(id);
    auto changed = LocalDbService::setLocalTransactionCleared(id, cleared);
    if (!changed) {
        return std::nullopt;
    }
    // Date and amount are as they were: no balance can have moved.
    LocalDbService::addPendingSync("update", id, "transaction", transactionUpdatePayload(*changed),
                                   before);
    transaction.commit();
    return changed;
}
