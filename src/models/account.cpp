// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/account.h"

// Builds an account from a database row, looking up each column by name; the text columns are
// required, only the balance has a fallback.
Account Account::fromJson(const SqlRow& row) {
    return Account{
        .id = requireText(valueOf(row, "id"), "id"),
        .name = requireText(valueOf(row, "name"), "name"),
        .accountType = requireText(valueOf(row, "account_type"), "account_type"),
        .currentBalance =
            optionalInteger(valueOf(row, "current_balance"), "current_balance").value_or(0),
    };
}
