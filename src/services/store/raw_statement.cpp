// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/raw_statement.h"

namespace store {

RawStatement::RawStatement(SQLite::Database& database, const std::string& sql,
                           const std::vector<SqlValue>& parameters)
    : db(database.getHandle()) {
    // The length -1 makes SQLite read the text up to its terminating zero. With no tail pointer
    // given, only the first statement in the text is prepared.
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        // SQLite numbers parameters from 1 and the vector counts from 0, so parameters[0] fills
        // the first placeholder.
        bind(static_cast<int>(index) + 1, parameters[index]);
    }
}

// Only the statement is released. The connection handle belongs to the SQLite::Database, which
// must outlive this object.
RawStatement::~RawStatement() {
    sqlite3_finalize(statement);
}

bool RawStatement::step() {
    const int result = sqlite3_step(statement);
    // A step succeeds with either of two codes, neither of them SQLITE_OK, so check() cannot be
    // used here.
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        throw SQLite::Exception(db, result);
    }
    return result == SQLITE_ROW;
}

// The value's own storage class picks the variant's alternative, with no conversion between
// numbers and text. Blobs fall to the default branch and come back as strings.
SqlValue RawStatement::value(int column) const {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return nullptr;
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    default:
        return text(column);
    }
}

// Makes a copy, which stays valid after the next step, unlike the view it is made from.
std::string RawStatement::text(int column) const {
    return std::string(textView(column));
}

std::string_view RawStatement::textView(int column) const {
    // The text is asked for before the byte count, because this call may convert the value and the
    // count must describe the converted form. NULL gives a null pointer, hence the empty view. The
    // explicit length keeps text that contains zero bytes whole.
    const auto* characters = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return characters ? std::string_view(characters, sqlite3_column_bytes(statement, column))
                      : std::string_view();
}

std::string RawStatement::requiredText(int column, std::string_view name) const {
    return textOfKind(sqlite3_column_type(statement, column), column, name);
}

// The kind is read once and handed on to textOfKind. Only NULL becomes nullopt; a number still
// raises the wrong-kind error.
std::optional<std::string> RawStatement::optionalText(int column, std::string_view name) const {
    const int kind = sqlite3_column_type(statement, column);
    if (kind == SQLITE_NULL) {
        return std::nullopt;
    }
    return textOfKind(kind, column, name);
}

std::string RawStatement::textOfKind(int kind, int column, std::string_view name) const {
    // A blob reads as text, as it does everywhere else in the store.
    if (kind != SQLITE_TEXT && kind != SQLITE_BLOB) {
        throwWrongKind(column, name, "text");
    }
    return text(column);
}

std::int64_t RawStatement::requiredInteger(int column, std::string_view name) const {
    // Nothing is converted: a value stored as the text 12 or the real 12.0 is refused, and so is
    // NULL.
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) {
        throwWrongKind(column, name, "an integer");
    }
    return sqlite3_column_int64(statement, column);
}

// For prepare and bind calls, whose one success code is SQLITE_OK.
void RawStatement::check(int result) const {
    if (result != SQLITE_OK) {
        throw SQLite::Exception(db, result);
    }
}

void RawStatement::bind(int index, const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. The callers' parameter lists may be
        // temporaries that are gone before the first step, so a borrowed pointer would dangle.
        check(sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                SQLITE_TRANSIENT));
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        check(sqlite3_bind_int64(statement, index, *integer));
    } else if (const auto* real = std::get_if<double>(&value)) {
        check(sqlite3_bind_double(statement, index, *real));
    } else {
        check(sqlite3_bind_null(statement, index));
    }
}

// Reads the offending value again, so that the error can be built from what the column really
// holds.
void RawStatement::throwWrongKind(int column, std::string_view name,
                                  std::string_view expected) const {
    throwColumnKindError(value(column), name, expected);
}

} // namespace store
