// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/changes/account_change_service.h"

#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

void AccountChangeService::addAccount(const NewAccount& account) {
    store::WriteTransaction transaction(LocalDbService::database());
    LocalDbService::insertLocalAccount(account.values.accountType, account.id, account.values.name);
    if (account.opening) {
        RegisterChangeService::addTransaction(
            {.row = openingBalanceRow(account.openingRowId, account.id, *account.opening),
             .partner = std::nullopt});
        // Folded into the row's "create" item, which then carries the mark to the server.
        RegisterChangeService::setTransactionCleared(account.openingRowId, true);
    }
    transaction.commit();
}
