// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/register_transaction.h"

// Builds a register record from a row by looking up each column by its place in `columns`, so the
// numbers here must follow that array's order. A missing column reads as NULL, which throws for
// required fields. The sync flag never throws: anything but the integer 1 means not synced.
RegisterTransaction RegisterTransaction::fromJson(const TransactionRow& row) {
    const auto value = [&row](std::size_t field) -> const SqlValue& {
        return valueOf(row, columns[field]);
    };
    const auto issync = std::get_if<std::int64_t>(&value(10));
    return RegisterTransaction{
        .id = requireText(value(0), columns[0]),
        .transactionDate = requireText(value(1), columns[1]),
        .checknumber = optionalText(value(2), columns[2]),
        .payee = requireText(value(3), columns[3]),
        .category = optionalText(value(4), columns[4]),
        .comment = optionalText(value(5), columns[5]),
        .amount = requireInteger(value(6), columns[6]),
        .balance = requireInteger(value(7), columns[7]),
        .sourceTransferName = optionalText(value(8), columns[8]),
        .clr = optionalText(value(9), columns[9]),
        .isSynced = issync != nullptr && *issync == 1,
    };
}
