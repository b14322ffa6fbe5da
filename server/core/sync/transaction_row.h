// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korrowin::server::sync {

// A register row as the server stores it. Its running balance is not part of it: only the
// recalculation writes balances.
struct TransactionRow {
    std::string id;
    std::string accountId;
    std::string transactionDate;
    std::optional<std::string> checknumber;
    std::string payee;
    std::optional<std::string> category;
    std::optional<std::string> comment;
    std::int64_t amount = 0;
    std::optional<std::string> clr;
    std::optional<std::string> sourceTransferName;
    std::optional<std::string> transferAccountId;
    std::optional<std::string> transferGroupId;
    std::string transactionType = "manual";
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    bool isDeleted = false;
    std::optional<std::string> deletedAt;
    // The clock of each field's last change, by the payload's key ("payee", "is_deleted"); a
    // field without one predates clocks and is older than any change.
    std::map<std::string, std::string> fieldClocks;

    bool inTransferGroup() const { return transferGroupId && !transferGroupId->empty(); }
};

} // namespace korrowin::server::sync
