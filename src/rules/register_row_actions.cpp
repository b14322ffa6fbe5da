// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_row_actions.h"

// Prepares the values a row action writes: the new cleared mark, and the JSON payloads of a
// changed or a deleted row. A register row is first turned into a TransactionEdit, so both update
// overloads give the same keys.
nlohmann::ordered_json payloadText(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::optional<std::string> toggledClearedMark(const RegisterTransaction& row) {
    if (row.isCleared()) {
        return std::nullopt;
    }
    return "C";
}

nlohmann::ordered_json transactionUpdatePayload(const TransactionEdit& edit) {
    // The ordered JSON type keeps keys as inserted, so moving an assignment below changes the
    // order in the payload.
    nlohmann::ordered_json payload;
    payload["id"] = edit.id;
    payload["transaction_date"] = edit.transactionDate;
    payload["payee"] = edit.payee;
    payload["amount"] = edit.amount;
    payload["category"] = payloadText(edit.category);
    payload["comment"] = payloadText(edit.comment);
    payload["clr"] = payloadText(edit.clr);
    payload["checknumber"] = payloadText(edit.checknumber);
    return payload;
}

nlohmann::ordered_json transactionUpdatePayload(const RegisterTransaction& row) {
    return transactionUpdatePayload(TransactionEdit::of(row));
}

nlohmann::ordered_json deletedTransactionPayload(const std::string& id) {
    nlohmann::ordered_json payload;
    payload["id"] = id;
    return payload;
}
