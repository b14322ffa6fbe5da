// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <unordered_set>
#include <utility>

namespace korrowin::server::db {

// One SQL statement of the server, prepared on each connection at its first use.
struct Sql {
    const char* name;
    const char* text;
};

// A column that may be NULL, read as text.
inline std::optional<std::string> optionalText(const pqxx::field& field) {
    return field.is_null() ? std::nullopt : std::optional(field.as<std::string>());
}

// One open database connection and the statements it has prepared. Used by one thread at a time.
class Session {
public:
    explicit Session(const std::string& connectionString);

    pqxx::connection& connection() { return db; }

    template <typename... Args>
    pqxx::result exec(pqxx::transaction_base& transaction, const Sql& sql, Args&&... args) {
        prepare(sql);
        return transaction.exec_prepared(sql.name, std::forward<Args>(args)...);
    }

private:
    void prepare(const Sql& sql);

    pqxx::connection db;
    std::unordered_set<std::string> prepared;
};

} // namespace korrowin::server::db
