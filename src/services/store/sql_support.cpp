#include "services/store/sql_support.h"

#include <sqlite3.h>

namespace store {

SqlValue readValue(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return column.getString();
    default:
        return nullptr;
    }
}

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
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

} // namespace store

#include "models/register_transaction.h"

namespace store {

std::vector<RegisterTransaction> readRegisterTransactions(SQLite::Statement& statement) {
    std::array<int, RegisterTransaction::columns.size()> columnIndexes{};
    for (std::size_t field = 0; field < columnIndexes.size(); ++field) {
        columnIndexes[field] =
            statement.getColumnIndex(std::string(RegisterTransaction::columns[field]).c_str());
    }
    std::vector<RegisterTransaction> records;
    std::array<SqlValue, RegisterTransaction::columns.size()> values;
    while (statement.executeStep()) {
        for (std::size_t field = 0; field < values.size(); ++field) {
            values[field] = readValue(statement.getColumn(columnIndexes[field]));
        }
        records.push_back(RegisterTransaction::fromColumnValues(values));
    }
    return records;
}

} // namespace store
