// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/owners.h"

#include "core/errors.h"
#include "core/passwords.h"

#include <algorithm>
#include <regex>

namespace {
// Creates, finds and changes account owners. Values are trimmed and checked, and passwords hashed,
// before a transaction is opened, so bad input raises InvalidInput without a write. Whether an
// address is free is left to the database, whose unique violation is turned into Conflict.
const Sql insertOwner{"insert_owner", "INSERT INTO owners (id, username, email, password_hash) "
                                      "VALUES (gen_random_uuid(), $1, $2, $3) RETURNING id::text"};
const Sql selectOwner{"select_owner", "SELECT id::text, username, email, password_hash "
                                      "FROM owners WHERE id = $1::uuid"};
// Only the column is lowered here; the parameter must arrive in lower case, which findOwnerByEmail
// sees to.
const Sql selectOwnerByEmail{"select_owner_by_email",
                             "SELECT id::text, username, email, password_hash "
                             "FROM owners WHERE lower(email) = $1"};
// A null parameter keeps the stored value: a change of the email alone passes null for $2 and $4.
const Sql updateOwner{"update_owner",
                      "UPDATE owners SET username = coalesce($2, username), "
                      "email = coalesce($3, email), password_hash = coalesce($4, password_hash) "
                      "WHERE id = $1::uuid"};

const std::string takenEmail = "That email address is already used by another account owner";

// Text of blanks alone gives an empty string. For " ann " the first and last characters are at 1
// and 3, so 3 characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string validEmail(const std::string& email) {
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    std::string normalized = normalizedEmail(email);
    if (!std::regex_match(normalized, pattern)) {
        throw InvalidInput("Enter a valid email address");
    }
    return normalized;
}

// Blanks inside the name stay; a name of blanks alone counts as empty.
std::string validUsername(const std::string& username) {
    std::string name = trimmed(username);
    if (name.empty()) {
        throw InvalidInput("The user name must not be empty");
    }
    return name;
}

// The password is not trimmed, as blanks may be part of it. The length is checked first, so an
// overlong one is never hashed.
std::string validPasswordHash(const std::string& password) {
    if (password.empty() || password.size() > maximumPasswordLength) {
        throw InvalidInput("The password must have between 1 and " +
                           std::to_string(maximumPasswordLength) + " characters");
    }
    return hashPassword(password);
}

// Reads columns by position, so both selects must keep the order id, username, email,
// password_hash.
std::optional<StoredOwner> ownerFrom(const pqxx::result& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto row = rows[0];
    return StoredOwner{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                       row[3].as<std::string>()};
}
} // namespace

std::string normalizedEmail(const std::string& email) {
    std::string text = trimmed(email);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        // Changes only ASCII letters, whatever the locale; the bytes of UTF-8 characters pass
        // through.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

std::string createOwner(Session& session, const NewOwner& owner) {
    const std::string email = validEmail(owner.email);
    const std::string username = validUsername(owner.username);
    const std::string hash = validPasswordHash(owner.password);
    // Looking for the address beforehand would leave a gap in which two requests could both find
    // it free; the insert itself decides.
    try {
        pqxx::work transaction(session.connection());
        const auto id =
            session.exec(transaction, insertOwner, username, email, hash)[0][0].as<std::string>();
        transaction.commit();
        return id;
    } catch (const pqxx::unique_violation&) {
        throw Conflict(takenEmail);
    }
}

// Gives none when no row has the id.
std::optional<StoredOwner> findOwner(Session& session, const std::string& id) {
    pqxx::read_transaction transaction(session.connection());
    return ownerFrom(session.exec(transaction, selectOwner, id));
}

std::optional<StoredOwner> findOwnerByEmail(Session& session, const std::string& email) {
    pqxx::read_transaction transaction(session.connection());
    return ownerFrom(session.exec(transaction, selectOwnerByEmail, normalizedEmail(email)));
}

void changeOwner(Session& session, const std::string& id, const OwnerChanges& changes) {
    // A value that is present but empty is refused by its check, not read as "leave unchanged".
    const auto username =
        changes.username ? std::optional(validUsername(*changes.username)) : std::nullopt;
    const auto email = changes.email ? std::optional(validEmail(*changes.email)) : std::nullopt;
    const auto hash =
        changes.password ? std::optional(validPasswordHash(*changes.password)) : std::nullopt;
    try {
        pqxx::work transaction(session.connection());
        session.exec(transaction, updateOwner, id, username, email, hash);
        transaction.commit();
    } catch (const pqxx::unique_violation&) {
        throw Conflict(takenEmail);
    }
}
