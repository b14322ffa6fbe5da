// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/field_merge.h"

#include <nlohmann/json.hpp>

namespace korrowin::server::sync {

namespace {
template <typename T> bool copy(const std::optional<T>& change, T& field) {
    if (change) {
        field = *change;
    }
    return change.has_value();
}

// Copies the merged field `name` from the changes onto the row; false when they do not carry it.
bool copyField(const TransactionChanges& changes, std::string_view name, TransactionRow& row) {
    if (name == "accountid") {
        return copy(changes.accountId, row.accountId);
    }
    if (name == "transaction_date") {
        return copy(changes.transactionDate, row.transactionDate);
    }
    if (name == "amount") {
        return copy(changes.amount, row.amount);
    }
    if (name == "payee") {
        return copy(changes.payee, row.payee);
    }
    if (name == "checknumber") {
        return copy(changes.checknumber, row.checknumber);
    }
    if (name == "category") {
        return copy(changes.category, row.category);
    }
    if (name == "comment") {
        return copy(changes.comment, row.comment);
    }
    if (name == "clr") {
        return copy(changes.clr, row.clr);
    }
    if (name == "transfer_accountid") {
        // The group names the pair the other account's row belongs to: they change together.
        copy(changes.transferGroupId, row.transferGroupId);
        return copy(changes.transferAccountId, row.transferAccountId);
    }
    if (name == "is_deleted") {
        if (!copy(changes.isDeleted, row.isDeleted)) {
            return false;
        }
        // A delete takes the time it came with, or the batch's; bringing a row back clears it.
        row.deletedAt = row.isDeleted && changes.deletedAt ? *changes.deletedAt : std::nullopt;
        return true;
    }
    return false;
}
nlohmann::json textOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The value of the merged field `name`, to compare.
nlohmann::json fieldValue(const TransactionRow& row, std::string_view name) {
    if (name == "accountid") {
        return row.accountId;
    }
    if (name == "transaction_date") {
        return row.transactionDate;
    }
    if (name == "amount") {
        return row.amount;
    }
    if (name == "payee") {
        return row.payee;
    }
    if (name == "checknumber") {
        return textOrNull(row.checknumber);
    }
    if (name == "category") {
        return textOrNull(row.category);
    }
    if (name == "comment") {
        return textOrNull(row.comment);
    }
    if (name == "clr") {
        return textOrNull(row.clr);
    }
    if (name == "transfer_accountid") {
        return {textOrNull(row.transferAccountId), textOrNull(row.transferGroupId)};
    }
    return row.isDeleted;
}
} // namespace

FieldMerge mergeByClocks(const TransactionChanges& changes, TransactionRow& row) {
    FieldMerge merge;
    if (!changes.fieldClocks) {
        return merge;
    }
    for (const auto& [name, clock] : *changes.fieldClocks) {
        const auto held = row.fieldClocks.find(name);
        const std::string heldClock = held == row.fieldClocks.end() ? "" : held->second;
        if (clock < heldClock) {
            merge.superseded.push_back(name);
        } else if (clock > heldClock && copyField(changes, name, row)) {
            row.fieldClocks[name] = clock;
            merge.applied = true;
        }
    }
    return merge;
}

void stampChangedFields(const TransactionChanges& changes, const std::string& clock,
                        const std::optional<TransactionRow>& before, TransactionRow& row) {
    // Copied onto a scratch row only to learn which fields the changes carry.
    TransactionRow scratch;
    for (const auto name : mergedFields) {
        if (copyField(changes, name, scratch) &&
            (!before || fieldValue(*before, name) != fieldValue(row, name))) {
            row.fieldClocks[std::string(name)] = clock;
        }
    }
}

} // namespace korrowin::server::sync
