// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sync/transaction_changes.h"

#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/sync/field_clock.h"

#include <algorithm>

namespace korrowin::server::sync {

namespace json_fields = common::json_fields;

namespace {
// Ids that may also be empty text, which the program sends for "none" and gets back as sent.
TextChange idOrEmpty(const nlohmann::json& payload, const char* key, const std::string& where) {
    // The outer optional tells whether the key was sent, the inner one what it holds: a missing
    // key leaves the column alone, while a null that was sent clears it.
    if (!payload.contains(key)) {
        return std::nullopt;
    }
    const auto& value = payload[key];
    if (value.is_string() && value.get<std::string>().empty()) {
        // Answered before optionalId is asked, because that reader turns empty text into none and
        // the difference would be lost.
        return TextChange(std::in_place, "");
    }
    return TextChange(std::in_place, json_fields::optionalId(payload, key, where));
}

TextChange text(const nlohmann::json& payload, const char* key, const std::string& where) {
    if (!payload.contains(key)) {
        return std::nullopt;
    }
    return TextChange(std::in_place, json_fields::optionalText(payload, key, where));
}

TextChange timeText(const nlohmann::json& payload, const char* key, const std::string& where) {
    if (!payload.contains(key)) {
        return std::nullopt;
    }
    return TextChange(std::in_place, json_fields::optionalTimeText(payload, key, where));
}

// For a nullable column T is itself an optional text, so a change that carries null assigns none
// to the field, while no change at all keeps what the row has.
template <typename T> void overlay(T& field, const std::optional<T>& change) {
    if (change) {
        field = *change;
    }
}
} // namespace

// Fills a fresh object and touches no row, so a value that fails its check leaves nothing half
// applied.
TransactionChanges readTransactionChanges(const nlohmann::json& payload, const std::string& where) {
    TransactionChanges changes;
    if (payload.contains("accountid")) {
        changes.accountId = json_fields::id(payload, "accountid", where);
    }
    // The presence test has to come before the lookup: operator[] on a const json object must not
    // be given a missing key.
    if (payload.contains("transaction_date")) {
        changes.transactionDate =
            json_fields::date(payload["transaction_date"], "transaction_date", where);
    }
    if (payload.contains("amount")) {
        changes.amount = json_fields::amount(payload["amount"], "amount", where);
    }
    if (payload.contains("payee")) {
        // The register cannot show a row without a payee; a null one is kept as empty text.
        changes.payee = json_fields::optionalText(payload, "payee", where).value_or("");
    }
    if (payload.contains("transaction_type")) {
        changes.transactionType =
            json_fields::optionalText(payload, "transaction_type", where).value_or("manual");
    }
    if (payload.contains("is_deleted") && !payload["is_deleted"].is_null()) {
        changes.isDeleted = json_fields::flag(payload["is_deleted"], "is_deleted", where);
    }
    changes.checknumber = text(payload, "checknumber", where);
    changes.category = text(payload, "category", where);
    changes.comment = text(payload, "comment", where);
    changes.clr = text(payload, "clr", where);
    changes.transferAccountId = idOrEmpty(payload, "transfer_accountid", where);
    changes.transferGroupId = idOrEmpty(payload, "transfer_group_id", where);
    changes.createdAt = timeText(payload, "created_at", where);
    changes.updatedAt = timeText(payload, "updated_at", where);
    changes.deletedAt = timeText(payload, "deleted_at", where);
    // Kept apart from the row's columns: applyTo copies neither this nor the clocks.
    changes.transferPartnerId = json_fields::optionalId(payload, "transfer_transaction_id", where);
    changes.fieldClocks = readFieldClocks(payload, where);
    return changes;
}

std::optional<std::map<std::string, std::string>> readFieldClocks(const nlohmann::json& payload,
                                                                  const std::string& where) {
    const auto clocks = payload.find("field_clocks");
    // None and an empty map mean different things: none is a client without clocks, {} a client
    // with clocks that names no changed field.
    if (clocks == payload.end() || clocks->is_null()) {
        return std::nullopt;
    }
    if (!clocks->is_object()) {
        throw common::InvalidInput(where + ": \"field_clocks\" must be a JSON object");
    }
    std::map<std::string, std::string> read;
    for (const auto& [name, clock] : clocks->items()) {
        // One unknown name rejects the whole payload. "transfer_group_id" is such a name, since
        // the group has no clock of its own and moves with "transfer_accountid".
        if (std::find(mergedFields.begin(), mergedFields.end(), name) == mergedFields.end()) {
            throw common::InvalidInput(where +
                                       ": \"field_clocks\" names a field that has no clock");
        }
        // The type is tested before get_ref, which would throw the library's own error for a value
        // that is not a string. The format matters because mergeByClocks compares clocks as plain
        // text: a clock of "z" would sort after every well-formed one and win each merge.
        if (!clock.is_string() || !isFieldClock(clock.get_ref<const std::string&>())) {
            throw common::InvalidInput(where + ": the clock of \"" + name +
                                       "\" in \"field_clocks\" is malformed");
        }
        read.emplace(name, clock.get<std::string>());
    }
    return read;
}

bool TransactionChanges::complete() const {
    // Tests presence, not content: an amount of 0 or an empty payee counts as carried.
    return accountId && transactionDate && payee && amount;
}

// Overwrites every carried field without comparing clocks; mergeByClocks is the way that compares
// them. The row's id, sourceTransferName and fieldClocks are left as they are.
void TransactionChanges::applyTo(TransactionRow& row) const {
    overlay(row.accountId, accountId);
    overlay(row.transactionDate, transactionDate);
    overlay(row.amount, amount);
    overlay(row.payee, payee);
    overlay(row.transactionType, transactionType);
    overlay(row.isDeleted, isDeleted);
    overlay(row.checknumber, checknumber);
    overlay(row.category, category);
    overlay(row.comment, comment);
    overlay(row.clr, clr);
    overlay(row.transferAccountId, transferAccountId);
    overlay(row.transferGroupId, transferGroupId);
    overlay(row.createdAt, createdAt);
    overlay(row.updatedAt, updatedAt);
    overlay(row.deletedAt, deletedAt);
}

} // namespace korrowin::server::sync
