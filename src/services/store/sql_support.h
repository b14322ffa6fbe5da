// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Helpers the store's files share for moving values between SQLite statements and records.

#include "models/sql_value.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace store {

SqlValue readValue(const SQLite::Column& column);
// Every column of the current result row, by name.
SqlRow readRow(SQLite::Statement& statement);
// Steps the statement to the end and returns every row.
std::vector<SqlRow> readAllRows(SQLite::Statement& statement);

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);
void bindValue(SQLite::Statement& statement, int index, const std::optional<std::string>& value);
// JSON scalars bind as their SQL kind: null, integer, real, text; booleans as 1 or 0.
// Arrays and objects bind as their JSON text.
template <typename Json> void bindJson(SQLite::Statement& statement, int index, const Json& value) {
    if (value.is_null()) {
        statement.bind(index);
    } else if (value.is_boolean()) {
        statement.bind(index, value.template get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
        statement.bind(index, value.template get<std::int64_t>());
    } else if (value.is_number_float()) {
        statement.bind(index, value.template get<double>());
    } else if (value.is_string()) {
        statement.bind(index, value.template get_ref<const std::string&>());
    } else {
        statement.bind(index, value.dump());
    }
}

template <typename Value>
void bindOne(SQLite::Statement& statement, int index, const Value& value) {
    if constexpr (std::is_same_v<Value, SqlValue> ||
                  std::is_same_v<Value, std::optional<std::string>>) {
        bindValue(statement, index, value);
    } else if constexpr (std::is_same_v<Value, std::nullptr_t>) {
        statement.bind(index);
    } else {
        statement.bind(index, value);
    }
}

// Binds each argument in turn, starting at index 1.
template <typename... Values> void bindAll(SQLite::Statement& statement, const Values&... values) {
    int index = 0;
    (bindOne(statement, ++index, values), ...);
}

// Stored value as JSON, keeping its kind.
nlohmann::ordered_json toJson(const SqlValue& value);

// A single-row, single-column integer query such as a COUNT.
std::int64_t queryInteger(SQLite::Database& db, const std::string& sql);

} // namespace store

struct RegisterTransaction;
namespace store {
class RawStatement;

enum class RegisterDirection { oldestFirst, newestFirst };
// The register order as an ORDER BY, each column prefixed with `tablePrefix` ("t." in a join, ""
// otherwise). The register index holds the rows in this order, so every read and the
// recalculation walk the same order.
std::string registerOrder(std::string_view tablePrefix = "",
                          RegisterDirection direction = RegisterDirection::oldestFirst);

// The register record's columns as a select list, in the record's field order, each prefixed
// with `tablePrefix` ("t." in a join, "" otherwise).
std::string registerSelectList(std::string_view tablePrefix);
// Reads every result row of a statement that selects registerSelectList() as a record, straight
// from the columns (the register and search reads are hot: 100,000 rows must not build 100,000
// maps or variants).
std::vector<RegisterTransaction> readRegisterTransactions(RawStatement& statement);
} // namespace store
