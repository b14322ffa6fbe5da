#include "rules/register_row_actions.h"

nlohmann::ordered_json payloadText(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::optional<std::string> toggledClearedMark(const RegisterTransaction& row) {
    if (row.isCleared()) {
        return std::nullopt;
    }
    return "C";
}

nlohmann::ordered_json transactionUpdatePayload(const RegisterTransaction& row) {
    nlohmann::ordered_json payload;
    payload["id"] = row.id;
    payload["transaction_date"] = row.transactionDate;
    payload["payee"] = row.payee;
    payload["amount"] = row.amount;
    payload["category"] = payloadText(row.category);
    payload["comment"] = payloadText(row.comment);
    payload["clr"] = payloadText(row.clr);
    payload["checknumber"] = payloadText(row.checknumber);
    return payload;
}

nlohmann::ordered_json clearedChangePayload(const RegisterTransaction& row,
                                            const std::optional<std::string>& newClr) {
    RegisterTransaction changed = row;
    changed.clr = newClr;
    return transactionUpdatePayload(changed);
}

nlohmann::ordered_json deletedTransactionPayload(const std::string& id) {
    nlohmann::ordered_json payload;
    payload["id"] = id;
    return payload;
}
