// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/sync/transaction_row.h"

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korrowin::server::sync {

// A column that a payload sets to a text or to null, or leaves out (none).
using TextChange = std::optional<std::optional<std::string>>;

// What one uploaded transaction payload sets, read and checked before anything is stored; what
// it leaves out stays as the row has it. Keys the server derives or does not keep (balance,
// issync, source_transfer_name, category_detail) are not read.
struct TransactionChanges {
    std::optional<std::string> accountId;
    std::optional<std::string> transactionDate;
    std::optional<std::int64_t> amount;
    std::optional<std::string> payee;           // a null payee is kept as empty text
    std::optional<std::string> transactionType; // a null one is "manual"
    std::optional<bool> isDeleted;              // null leaves it as it is
    TextChange checknumber;
    TextChange category;
    TextChange comment;
    TextChange clr;
    TextChange transferAccountId; // empty text is kept as it came: the program's "no transfer"
    TextChange transferGroupId;
    TextChange createdAt;
    TextChange updatedAt;
    TextChange deletedAt;
    // "transfer_transaction_id": the other row of a transfer that this create makes too. Empty
    // text or null gives none.
    std::optional<std::string> transferPartnerId;
    // "field_clocks": the clock of each field the device changed. None from a client that sends
    // no clocks, whose payload is written whole as it came.
    std::optional<std::map<std::string, std::string>> fieldClocks;

    // Whether it carries all that a new row needs: accountid, transaction_date, payee and amount.
    bool complete() const;
    void applyTo(TransactionRow& row) const;
};

// The fields whose changes are merged by their clocks, by the payload's key.
inline constexpr std::array<std::string_view, 10> mergedFields = {
    "accountid", "transaction_date",   "amount",    "payee", "checknumber", "category", "comment",
    "clr",       "transfer_accountid", "is_deleted"};

// Reads a payload object, each key with its kind and range checked (InvalidInput naming `where`
// and the key).
TransactionChanges readTransactionChanges(const nlohmann::json& payload, const std::string& where);
// Reads only "field_clocks", which is all a delete's payload needs.
std::optional<std::map<std::string, std::string>> readFieldClocks(const nlohmann::json& payload,
                                                                  const std::string& where);

} // namespace korrowin::server::sync
