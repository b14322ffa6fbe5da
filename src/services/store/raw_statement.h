// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/sql_value.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A statement driven through SQLite's C interface, for the reads that can return a whole register
// or the whole database: the C++ wrapper makes a reference-counted column object for every value
// it hands out, and a value copied into a variant and again into its record costs as much as the
// step itself.
class RawStatement {
public:
    // Prepares `sql` on `db` and binds `parameters` from index 1 on.
    RawStatement(SQLite::Database& db, const std::string& sql,
                 const std::vector<SqlValue>& parameters);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Moves to the next result row; false at the end. A failure throws SQLite::Exception.
    bool step();

    SqlValue value(int column) const;
    // The column as text; NULL gives the empty text, a number its decimal form.
    std::string text(int column) const;
    // The same as a view of SQLite's own buffer, valid until the next step.
    std::string_view textView(int column) const;

    // Record reading: the value must have its kind, else a RecordReadError naming `name`.
    std::string requiredText(int column, std::string_view name) const;
    std::optional<std::string> optionalText(int column, std::string_view name) const;
    std::int64_t requiredInteger(int column, std::string_view name) const;

private:
    void check(int result) const;
    void bind(int index, const SqlValue& value);
    // The text of `column`, whose kind was asked as `kind` (each call into SQLite costs).
    std::string textOfKind(int kind, int column, std::string_view name) const;
    [[noreturn]] void throwWrongKind(int column, std::string_view name,
                                     std::string_view expected) const;

    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

} // namespace store
