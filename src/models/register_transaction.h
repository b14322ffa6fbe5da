// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/sql_value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One register row as the register table shows it. Code that needs the transfer columns,
// created_at or updated_at works on the TransactionRow instead.
struct RegisterTransaction {
    std::string id;
    std::string transactionDate; // "YYYY-MM-DD"
    std::optional<std::string> checknumber;
    std::string payee;
    std::optional<std::string> category;
    std::optional<std::string> comment;
    std::int64_t amount = 0;  // cents; negative is a payment
    std::int64_t balance = 0; // running balance after this row, cents
    std::optional<std::string> sourceTransferName;
    std::optional<std::string> clr;
    bool isSynced = false;

    bool isCleared() const { return clr == "C" || clr == "c"; }
    bool operator==(const RegisterTransaction&) const = default;

    // The columns a record is read from, in field order.
    static constexpr std::array<std::string_view, 11> columns = {
        "id",     "transaction_date", "checknumber",          "payee", "category", "comment",
        "amount", "balance",          "source_transfer_name", "clr",   "issync"};

    // Reads a transaction row; throws RecordReadError naming the column when a required value is
    // missing or a value has the wrong kind.
    static RegisterTransaction fromJson(const TransactionRow& row);
};
