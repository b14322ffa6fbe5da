// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/owners.h"

#include "core/auth/passwords.h"
#include "core/common/errors.h"
#include "core/mail/email_address.h"

namespace korrowin::server::auth {

using common::Conflict;
using common::InvalidInput;
using db::Session;
using db::Sql;
using mail::isEmailAddress;
using mail::trimmedEmail;

namespace {
// PostgreSQL folds the address with lower() here and in the lookup by address, so both follow the
// same case rules; folding in C++ could differ for letters outside ASCII.
const Sql insertOwner{"insert_owner",
                      "INSERT INTO owners (id, username, email, password_hash) "
                      "VALUES (gen_random_uuid(), $1, lower($2), $3) RETURNING id::text"};
const Sql selectOwner{"select_owner", "SELECT id::text, username, email, password_hash "
                                      "FROM owners WHERE id = $1::uuid"};
const Sql selectOwnerByEmail{"select_owner_by_email",
                             "SELECT id::text, username, email, password_hash "
                             "FROM owners WHERE lower(email) = lower($1)"};
// A NULL parameter keeps the column's value through coalesce, so one statement serves every mix of
// changes.
const Sql updateOwner{"update_owner",
                      "UPDATE owners SET username = coalesce($2, username), "
                      "email = coalesce(lower($3), email), "
                      "password_hash = coalesce($4, password_hash) WHERE id = $1::uuid"};
const Sql voidResetTokens{"void_owner_reset_tokens",
                          "DELETE FROM password_reset_tokens WHERE owner_id = $1::uuid"};

const std::string takenEmail = "That email address is already used by another account owner";

// Fields are read by position, so both select statements must list id, username, email and
// password_hash in this order.
std::optional<StoredOwner> ownerFrom(const pqxx::result& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto row = rows[0];
    return StoredOwner{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                       row[3].as<std::string>()};
}
} // namespace

std::string checkedEmail(std::string_view email) {
    std::string trimmed = trimmedEmail(email);
    if (!isEmailAddress(trimmed)) {
        throw InvalidInput("Enter a valid email address");
    }
    return trimmed;
}

std::string checkedUsername(std::string_view username) {
    const auto first = username.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        throw InvalidInput("The user name must not be empty");
    }
    // Blanks inside the name stay. For " ann " first is 1 and the last kept index 3, so 3 - 1 + 1
    // = 3 characters remain. The search from the end can't fail, since the check above found a
    // character to keep.
    return std::string(username.substr(first, username.find_last_not_of(" \t\r\n") - first + 1));
}

// Unlike the address and the user name, the password is not trimmed: blanks at its ends count
// towards the length and become part of what is hashed.
void checkNewPassword(std::string_view password) {
    if (password.empty() || password.size() > maximumPasswordLength) {
        throw InvalidInput("The password must have between 1 and " +
                           std::to_string(maximumPasswordLength) + " characters");
    }
}

std::string createOwner(Session& session, const NewOwner& owner) {
    const std::string email = checkedEmail(owner.email);
    const std::string username = checkedUsername(owner.username);
    checkNewPassword(owner.password);
    // Hashing is slow by design, so it comes after the checks, which spare bad input the cost, and
    // before the transaction, which would otherwise stay open meanwhile.
    const std::string hash = hashPassword(owner.password);
    try {
        pqxx::work transaction(session.connection());
        const auto id =
            session.exec(transaction, insertOwner, username, email, hash)[0][0].as<std::string>();
        transaction.commit();
        return id;
    } catch (const pqxx::unique_violation&) {
        // The database's unique index decides whether an address is taken. A lookup beforehand
        // could miss an owner created at the same moment. The uncommitted transaction has rolled
        // back by the time this runs.
        throw Conflict(takenEmail);
    }
}

std::optional<StoredOwner> findOwner(Session& session, const std::string& id) {
    pqxx::read_transaction transaction(session.connection());
    return ownerFrom(session.exec(transaction, selectOwner, id));
}

std::optional<StoredOwner> findOwnerByEmail(Session& session, const std::string& email) {
    pqxx::read_transaction transaction(session.connection());
    return findOwnerByEmail(session, transaction, email);
}

std::optional<StoredOwner> findOwnerByEmail(Session& session, pqxx::transaction_base& transaction,
                                            const std::string& email) {
    // The statement only folds case, so the trimming has to happen here for an address with blanks
    // around it to match its stored form.
    return ownerFrom(session.exec(transaction, selectOwnerByEmail, trimmedEmail(email)));
}

// Every requested value is checked before the password is hashed and the transaction opened, so
// one bad value leaves all of them unchanged.
void changeOwner(Session& session, const std::string& id, const OwnerChanges& changes) {
    const auto username =
        changes.username ? std::optional(checkedUsername(*changes.username)) : std::nullopt;
    const auto email = changes.email ? std::optional(checkedEmail(*changes.email)) : std::nullopt;
    if (changes.password) {
        checkNewPassword(*changes.password);
    }
    const auto hash =
        changes.password ? std::optional(hashPassword(*changes.password)) : std::nullopt;
    try {
        pqxx::work transaction(session.connection());
        session.exec(transaction, updateOwner, id, username, email, hash);
        // A new user name alone leaves reset tokens valid. Otherwise they are deleted in the same
        // transaction as the update, so no token outlives the password or address it was issued
        // under.
        if (email || hash) {
            session.exec(transaction, voidResetTokens, id);
        }
        transaction.commit();
    } catch (const pqxx::unique_violation&) {
        throw Conflict(takenEmail);
    }
}

} // namespace korrowin::server::auth
