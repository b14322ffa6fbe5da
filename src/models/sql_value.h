// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

// One stored value as SQLite hands it back: NULL, integer, real or text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A row read with its column names: a transaction row, an account row, a queue item.
using SqlRow = std::map<std::string, SqlValue, std::less<>>;
using TransactionRow = SqlRow;

// Raised when a stored row cannot be read as a record: a required value is missing or a value
// has the wrong kind. The message names the column.
class RecordReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isNull(const SqlValue& value);
const char* sqlValueKindName(const SqlValue& value);

// The value under `column`, or NULL when the row has no such key.
const SqlValue& valueOf(const SqlRow& row, std::string_view column);

// Text form as the store compares it: texts as they are, numbers in decimal, NULL as "".
std::string sqlValueToText(const SqlValue& value);

// Record reading rules: required values must be present and of their kind; optional ones may
// also be NULL. A wrong kind is a RecordReadError naming the column.
std::string requireText(const SqlValue& value, std::string_view column);
std::int64_t requireInteger(const SqlValue& value, std::string_view column);
std::optional<std::string> optionalText(const SqlValue& value, std::string_view column);
std::optional<std::int64_t> optionalInteger(const SqlValue& value, std::string_view column);
// The RecordReadError of those rules: `column` holds `value` where `expected` is required.
[[noreturn]] void throwColumnKindError(const SqlValue& value, std::string_view column,
                                       std::string_view expected);
