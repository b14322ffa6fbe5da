// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/transaction_row.h"

#include "core/json_fields.h"

namespace {
// Writes a payload's keys straight onto a row, reading each value through json_fields.
// overlayPayload handles the typed and required keys itself and passes the nullable texts to
// overlayText, where a missing key keeps the field. Its result tells whether accountid,
// transaction_date, amount and payee were all present.
void overlayText(std::optional<std::string>& field, const nlohmann::json& payload, const char* key,
                 const std::string& where) {
    if (payload.contains(key)) {
        field = json_fields::optionalText(payload, key, where);
    }
}
} // namespace

// Works on the caller's row as it reads, so if a check throws, the keys before it have already
// been written.
bool overlayPayload(TransactionRow& row, const nlohmann::json& payload, const std::string& where) {
    bool complete = true;
    if (payload.contains("accountid")) {
        row.accountId = json_fields::requiredText(payload, "accountid", where);
    } else {
        // A missing required key only lowers the result and reading goes on: a payload with just
        // an amount still sets the amount and returns false.
        complete = false;
    }
    if (payload.contains("transaction_date")) {
        row.transactionDate =
            json_fields::date(payload["transaction_date"], "transaction_date", where);
    } else {
        complete = false;
    }
    if (payload.contains("amount")) {
        row.amount = json_fields::integer(payload["amount"], "amount", where);
    } else {
        complete = false;
    }
    if (payload.contains("payee")) {
        // The register cannot show a row without a payee; a null one is kept as empty text.
        row.payee = json_fields::optionalText(payload, "payee", where).value_or("");
    } else {
        complete = false;
    }
    if (payload.contains("transaction_type")) {
        row.transactionType =
            json_fields::optionalText(payload, "transaction_type", where).value_or("manual");
    }
    // A null flag counts as not sent, unlike a null payee, which overwrites the old one.
    if (payload.contains("is_deleted") && !payload["is_deleted"].is_null()) {
        row.isDeleted = json_fields::flag(payload["is_deleted"], "is_deleted", where);
    }
    overlayText(row.checknumber, payload, "checknumber", where);
    overlayText(row.category, payload, "category", where);
    overlayText(row.comment, payload, "comment", where);
    overlayText(row.clr, payload, "clr", where);
    overlayText(row.transferAccountId, payload, "transfer_accountid", where);
    overlayText(row.transferGroupId, payload, "transfer_group_id", where);
    overlayText(row.createdAt, payload, "created_at", where);
    overlayText(row.updatedAt, payload, "updated_at", where);
    overlayText(row.deletedAt, payload, "deleted_at", where);
    return complete;
}
