// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/sql_value.h"

#include <charconv>

// Looks up and converts the loosely typed values of database rows. `valueOf` finds a column's
// value, and the require and optional readers then either return it as the wanted type or end in
// this function, which throws with the column's name and the kind found. `sqlValueToText` is the
// lenient way: it accepts every kind and doesn't throw over a wrong one.
void throwColumnKindError(const SqlValue& value, std::string_view column,
                          std::string_view expected) {
    throw RecordReadError("Column '" + std::string(column) + "' holds " + sqlValueKindName(value) +
                          " where " + std::string(expected) + " is required");
}

bool isNull(const SqlValue& value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

const char* sqlValueKindName(const SqlValue& value) {
    // The case numbers are the positions of the alternatives in `SqlValue`, so reordering that
    // variant means changing them too.
    switch (value.index()) {
    case 0:
        return "null";
    case 1:
        return "an integer";
    case 2:
        return "a real number";
    default:
        return "text";
    }
}

const SqlValue& valueOf(const SqlRow& row, std::string_view column) {
    // Static, because the function returns a reference that must outlive the call.
    static const SqlValue null = nullptr;
    const auto found = row.find(column);
    return found == row.end() ? null : found->second;
}

std::string sqlValueToText(const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[32];
        // Writes the shortest digits that read back as the same number, so 2.0 becomes "2". That
        // needs at most 24 characters, so the buffer suffices. No terminating zero is written,
        // hence the length from `result.ptr`.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    return {};
}

std::string requireText(const SqlValue& value, std::string_view column) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    throwColumnKindError(value, column, "text");
}

std::int64_t requireInteger(const SqlValue& value, std::string_view column) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    throwColumnKindError(value, column, "an integer");
}

std::optional<std::string> optionalText(const SqlValue& value, std::string_view column) {
    if (isNull(value)) {
        return std::nullopt;
    }
    return requireText(value, column);
}

std::optional<std::int64_t> optionalInteger(const SqlValue& value, std::string_view column) {
    if (isNull(value)) {
        return std::nullopt;
    }
    return requireInteger(value, column);
}
