// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/sql_support.h"

#include "common/huge_page_blocks.h"
#include "models/register_transaction.h"
#include "services/store/raw_statement.h"

#include <sqlite3.h>

namespace store {

// Carries values between SQLite statements and the store's records, and builds the SQL text for
// the register's order and columns. Generic reads go from column to readValue, readRow and
// readAllRows; the bindValue overloads go the other way, and toJson turns a held value into JSON.
// Register reads skip these maps: registerSelectList names the columns in the order of
// RegisterTransaction::columns, and readRegisterTransactions picks them up by position, so a
// statement given to it must select that list and nothing before it.
SqlValue readValue(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
    // A blob is returned as a string too, so binding it again stores text, not a blob.
    case SQLITE_BLOB:
        return column.getString();
    default:
        return nullptr;
    }
}

// Does not step the statement: the caller must already stand on a result row, as after an
// executeStep() that returned true.
SqlRow readRow(SQLite::Statement& statement) {
    SqlRow row;
    for (int index = 0; index < statement.getColumnCount(); ++index) {
        row.emplace(statement.getColumnName(index), readValue(statement.getColumn(index)));
    }
    return row;
}

std::vector<SqlRow> readAllRows(SQLite::Statement& statement) {
    std::vector<SqlRow> rows;
    while (statement.executeStep()) {
        rows.push_back(readRow(statement));
    }
    return rows;
}

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
    std::visit(
        [&](const auto& held) {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::nullptr_t>) {
                // bind() without a value binds SQL NULL.
                statement.bind(index);
            } else {
                statement.bind(index, held);
            }
        },
        value);
}

void bindValue(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        statement.bind(index);
    }
}

nlohmann::ordered_json toJson(const SqlValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::nullptr_t>) {
                return nullptr;
            } else {
                return held;
            }
        },
        value);
}

std::int64_t queryInteger(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement statement(db, sql);
    // The result of the step is not looked at, so the query must give a row. A COUNT does so even
    // on an empty table; without a row getColumn throws.
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

std::string registerOrder(std::string_view tablePrefix, RegisterDirection direction) {
    const std::string prefix(tablePrefix);
    // The suffix goes on each of the four keys, so newestFirst is the exact reverse of
    // oldestFirst. Within one day, oldestFirst puts amounts above zero first, then orders by
    // created_at (null counting as ''), then by id.
    const char* suffix = direction == RegisterDirection::newestFirst ? " DESC" : "";
    std::string order;
    for (const std::string& key :
         {prefix + "transaction_date", "CASE WHEN " + prefix + "amount > 0 THEN 0 ELSE 1 END",
          "COALESCE(" + prefix + "created_at, '')", prefix + "id"}) {
        // The leading space lets the text be appended straight to a query. With the prefix "t." it
        // begins " ORDER BY t.transaction_date, CASE WHEN t.amount > 0 ...".
        order += order.empty() ? " ORDER BY " : ", ";
        order += key + suffix;
    }
    return order;
}

std::string registerSelectList(std::string_view tablePrefix) {
    std::string list;
    for (const auto column : RegisterTransaction::columns) {
        list += list.empty() ? "" : ", ";
        list += tablePrefix;
        list += column;
    }
    return list;
}

namespace {

RegisterTransaction readRegisterTransaction(const RawStatement& statement) {
    const auto& names = RegisterTransaction::columns;
    // Read as a variant because a null or non-integer flag is accepted: anything but the integer 1
    // makes the record unsynced. The positions here and below must match
    // RegisterTransaction::columns.
    const auto issync = statement.value(10);
    const auto* synced = std::get_if<std::int64_t>(&issync);
    return {
        .id = statement.requiredText(0, names[0]),
        .transactionDate = statement.requiredText(1, names[1]),
        .checknumber = statement.optionalText(2, names[2]),
        .payee = statement.requiredText(3, names[3]),
        .category = statement.optionalText(4, names[4]),
        .comment = statement.optionalText(5, names[5]),
        .amount = statement.requiredInteger(6, names[6]),
        .balance = statement.requiredInteger(7, names[7]),
        .sourceTransferName = statement.optionalText(8, names[8]),
        .clr = statement.optionalText(9, names[9]),
        .isSynced = synced != nullptr && *synced == 1,
    };
}

} // namespace

std::vector<RegisterTransaction> readRegisterTransactions(RawStatement& statement) {
    // Read into blocks, then moved once into a list of exactly their number. Counting the rows
    // first walks the register index a second time (a tenth of the whole read at 100,000 rows),
    // and one list grown by doubling keeps up to twice the memory it needs.
    HugePageBlocks<RegisterTransaction> blocks;
    while (statement.step()) {
        blocks.push_back(readRegisterTransaction(statement));
    }
    return std::move(blocks).moveIntoList();
}

} // namespace store
