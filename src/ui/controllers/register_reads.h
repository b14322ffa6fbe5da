// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/transaction_search_criteria.h"
#include "rules/register_page_state.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one read on the store thread brings back: the account list when it was asked for (with
// the selection refreshed from it), and the rows the read had to read (none for one changed row,
// which the change handed over already).
struct RegisterReadResult {
    std::optional<std::vector<Account>> accounts;
    Account selection;
    RegisterChange reading;
    std::optional<VisibleRows> rows;
    std::optional<std::string> reconciledThrough; // of the selection
};

// The read as work for the store thread. Made here rather than as a lambda inside the coroutine
// that awaits it (see onStoreThread). It reads nothing of the window.
std::function<RegisterReadResult()>
registerReadWork(Account selected, std::optional<TransactionSearchCriteria> filter,
                 RegisterChange reading, RowsRead::LoadedRows loaded, bool withAccounts,
                 FirstRows firstRows);
