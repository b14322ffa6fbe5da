// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"

#include <cstdint>
#include <optional>
#include <string>

// What an edit writes over a live register row. Every field is written (none writes NULL), so
// an edit starts from the row's current values and changes only what the user changed.
struct TransactionEdit {
    std::string id;
    std::string transactionDate;
    std::optional<std::string> checknumber;
    std::string payee;
    std::int64_t amount = 0;
    std::optional<std::string> category;
    std::optional<std::string> comment;
    std::optional<std::string> clr;

    static TransactionEdit of(const RegisterTransaction& row) {
        return {.id = row.id,
                .transactionDate = row.transactionDate,
                .checknumber = row.checknumber,
                .payee = row.payee,
                .amount = row.amount,
                .category = row.category,
                .comment = row.comment,
                .clr = row.clr};
    }
};
