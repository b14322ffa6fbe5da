// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"

#include <optional>
#include <vector>

// Which account the register shows after the account list was reloaded. Accounts are compared
// by id, never by record.

// After the accounts dialog closed: the first account when none was selected or the selected one
// is gone (none for an empty list); otherwise the record held before.
std::optional<Account> selectionAfterAccountsChanged(const std::optional<Account>& selected,
                                                     const std::vector<Account>& accounts);

// After a change to a register: the fresh record with the selected id, or the old record when
// the list no longer has it.
Account refreshedSelection(const Account& selected, const std::vector<Account>& accounts);

// After a sync run: the fresh record of the selected account when the list still has it, else
// the first account (none for an empty list).
std::optional<Account> selectionAfterSync(const std::optional<Account>& selected,
                                          const std::vector<Account>& accounts);
