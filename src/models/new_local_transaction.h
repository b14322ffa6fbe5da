// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The values of a new register row. The transfer fields are empty for a manual row.
struct NewLocalTransaction {
    std::string id;
    std::string accountId;
    std::string transactionDate;
    std::optional<std::string> checknumber;
    std::string payee;
    std::optional<std::string> category;
    std::optional<std::string> comment;
    std::int64_t amount = 0;
    std::optional<std::string> sourceTransferName;
    std::optional<std::string> transferAccountId;
    std::optional<std::string> transferGroupId;
    std::string transactionType = "manual"; // "manual" or "transfer"
};
