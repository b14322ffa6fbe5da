// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/change_stamp.h"
#include "core/sync/transaction_row.h"

#include <optional>
#include <string>
#include <vector>

// The SQL of the owner's register rows, every statement scoped by the owner.
namespace korrowin::server::sync::transaction_store {

std::optional<TransactionRow> find(db::Session& session, pqxx::work& transaction,
                                   const std::string& ownerId, const std::string& id);
// Inserts or replaces the row; a new row starts with balance 0 until the recalculation.
void save(db::Session& session, pqxx::work& transaction, const std::string& ownerId,
          const TransactionRow& row, const ChangeStamp& stamp);
struct AccountState {
    std::string name;
    bool isDeleted = false;
};
// The owner's account with that id, or none when the owner has no such account.
std::optional<AccountState> accountState(db::Session& session, pqxx::work& transaction,
                                         const std::string& ownerId, const std::string& accountId);
// An account and the earliest date in it where a statement changed a row.
struct RowPlace {
    std::string accountId;
    std::string transactionDate;
};
// Gives the other live rows of the row's transfer group its date and the negated amount, as the
// program does locally; returns where they changed.
std::vector<RowPlace> mirrorOntoPartners(db::Session& session, pqxx::work& transaction,
                                         const std::string& ownerId, const TransactionRow& row,
                                         const ChangeStamp& stamp);
// Marks the row deleted, with every live row of its transfer group; returns where they were.
std::vector<RowPlace> softDelete(db::Session& session, pqxx::work& transaction,
                                 const std::string& ownerId, const TransactionRow& row,
                                 const ChangeStamp& stamp);

} // namespace korrowin::server::sync::transaction_store
