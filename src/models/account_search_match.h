// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/sql_value.h"

#include <cstdint>
#include <string_view>

// One row found by a search over all accounts: the values the results table shows, as views of
// texts kept elsewhere (by the AccountSearchMatches that holds the row, or the statement that
// read it). A NULL text reads as the empty text (the table and the copy text show both alike);
// the amount keeps its stored kind.
struct AccountSearchMatch {
    std::string_view transactionDate;
    std::string_view checknumber;
    std::string_view payee;
    std::string_view category;
    std::string_view comment;
    SqlValue amount;
    std::string_view accountName; // empty when the account row is missing
    // The row's rowid in the store, by which the window finds the row again to show it.
    std::int64_t rowId = 0;

    bool operator==(const AccountSearchMatch&) const = default;
};
