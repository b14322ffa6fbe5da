// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/account_form.h"

#include <optional>
#include <string>

// A new account as the form made it, with the ids it is written with.
struct NewAccount {
    std::string id{};
    AccountFormValues values{};
    std::optional<OpeningBalance> opening{};
    std::string openingRowId{}; // used when there is an opening balance
};

// Adding an account is one change like any other: the account and the first row that carries its
// opening balance commit together, or neither does.
class AccountChangeService {
public:
    AccountChangeService() = delete;

    // In one database transaction: the account with its "upsert" item, then, with an opening
    // balance, its row (openingBalanceRow) written as any new row, with its "create" item and the
    // account's balances, and given the cleared mark. Throws SQLite's errors, having written
    // nothing.
    static void addAccount(const NewAccount& account);
};
