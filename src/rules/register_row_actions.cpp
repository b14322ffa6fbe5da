#include "rules/register_row_actions.h"

namespace {

nlohmann::ordered_json textOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

std::optional<std::string> toggledClearedMark(const RegisterTransaction& row) {
    if (row.isCleared()) {
        return std::nullopt;
    }
    return "C";
}

nlohmann::ordered_json clearedChangePayload(const RegisterTransaction& row,
                                            const std::optional<std::string>& newClr) {
    nlohmann::ordered_json payload;
    payload["id"] = row.id;
    payload["transaction_date"] = row.transactionDate;
    payload["payee"] = row.payee;
    payload["amount"] = row.amount;
    payload["category"] = textOrNull(row.category);
    payload["comment"] = textOrNull(row.comment);
    payload["clr"] = textOrNull(newClr);
    payload["checknumber"] = textOrNull(row.checknumber);
    return payload;
}

nlohmann::ordered_json deletedTransactionPayload(const std::string& id) {
    nlohmann::ordered_json payload;
    payload["id"] = id;
    return payload;
}
