// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/sql_value.h"

#include <cstdint>
#include <string>

// A live account as the account panel and dialogs show it.
struct Account {
    std::string id;
    std::string name;
    std::string accountType;
    std::int64_t currentBalance = 0; // cents

    // Reads an `accounts` row; throws RecordReadError when a required value is missing or of
    // the wrong kind. A NULL current_balance reads as 0.
    static Account fromJson(const SqlRow& row);
};
