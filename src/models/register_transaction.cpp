#include "models/register_transaction.h"

RegisterTransaction RegisterTransaction::fromJson(const TransactionRow& row) {
    std::array<SqlValue, columns.size()> values;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        values[index] = valueOf(row, columns[index]);
    }
    return fromColumnValues(values);
}

RegisterTransaction
RegisterTransaction::fromColumnValues(const std::array<SqlValue, columns.size()>& values) {
    const auto issync = std::get_if<std::int64_t>(&values[10]);
    return RegisterTransaction{
        .id = requireText(values[0], columns[0]),
        .transactionDate = requireText(values[1], columns[1]),
        .checknumber = optionalText(values[2], columns[2]),
        .payee = requireText(values[3], columns[3]),
        .category = optionalText(values[4], columns[4]),
        .comment = optionalText(values[5], columns[5]),
        .amount = requireInteger(values[6], columns[6]),
        .balance = requireInteger(values[7], columns[7]),
        .sourceTransferName = optionalText(values[8], columns[8]),
        .clr = optionalText(values[9], columns[9]),
        .isSynced = issync != nullptr && *issync == 1,
    };
}
