// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/password_reset.h"

#include "core/errors.h"
#include "core/owners.h"
#include "core/passwords.h"
#include "core/reset_token.h"

namespace {
// Issues password reset tokens and redeems them for a new password hash. Asking for a reset
// deletes the owner's stored tokens and inserts the hash of a fresh one in a single transaction;
// the token's text goes back to the caller, and only the hash goes into the table. Redeeming
// parses the text to learn the owner id, hashes it again and matches both against the table before
// the owner's row is updated.
const Sql voidTokens{"void_reset_tokens",
                     "DELETE FROM password_reset_tokens WHERE owner_id = $1::uuid"};
const Sql insertToken{"insert_reset_token",
                      "INSERT INTO password_reset_tokens (owner_id, token_hash, expires_at) "
                      "VALUES ($1::uuid, $2, clock_timestamp() + interval '1 hour')"};
// Deleting the token while checking it makes it single-use even when two resets race.
const Sql takeToken{"take_reset_token",
                    "DELETE FROM password_reset_tokens WHERE owner_id = $1::uuid "
                    "AND token_hash = $2 RETURNING expires_at > clock_timestamp()"};
const Sql setPassword{"set_owner_password",
                      "UPDATE owners SET password_hash = $2 WHERE id = $1::uuid"};

// One text for a malformed, an unknown and an expired token, so the answer does not tell which
// check failed.
const std::string invalidToken = "The reset token is invalid or has expired";
} // namespace

std::optional<ResetRequest> requestPasswordReset(Session& session, const std::string& email) {
    const auto owner = findOwnerByEmail(session, email);
    if (!owner) {
        return std::nullopt;
    }
    const ResetToken token = ResetToken::generate(owner->id);
    pqxx::work transaction(session.connection());
    // The delete and the insert commit together: if the insert fails, the rollback keeps the older
    // token usable.
    session.exec(transaction, voidTokens, owner->id);
    session.exec(transaction, insertToken, owner->id, token.hash());
    transaction.commit();
    return ResetRequest{owner->email, owner->username, token.text()};
}

std::string resetPassword(Session& session, const std::string& tokenText,
                          const std::string& newPassword) {
    const auto token = ResetToken::parse(tokenText);
    if (!token) {
        throw InvalidInput(invalidToken);
    }
    if (newPassword.empty() || newPassword.size() > maximumPasswordLength) {
        throw InvalidInput("The new password must have between 1 and " +
                           std::to_string(maximumPasswordLength) + " characters");
    }
    // Hashed before the transaction opens, so the time it takes is not spent inside one.
    const std::string hash = hashPassword(newPassword);
    pqxx::work transaction(session.connection());
    const auto taken = session.exec(transaction, takeToken, token->ownerId, token->hash());
    if (taken.empty()) {
        throw InvalidInput(invalidToken);
    }
    // An expired token still returns its row, with false in the only column; no row at all means
    // that owner and hash did not match.
    const bool valid = taken[0][0].as<bool>();
    if (valid) {
        session.exec(transaction, setPassword, token->ownerId, hash);
    }
    // An expired token is used up as well.
    transaction.commit();
    // Thrown only after the commit, since leaving earlier would roll back the delete and keep the
    // expired token.
    if (!valid) {
        throw InvalidInput(invalidToken);
    }
    return token->ownerId;
}
