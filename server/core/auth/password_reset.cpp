// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/password_reset.h"

#include "core/auth/owners.h"
#include "core/auth/passwords.h"
#include "core/auth/reset_token.h"
#include "core/common/errors.h"
#include "core/mail/reset_mail_queue.h"

namespace korrowin::server::auth {

using common::InvalidInput;
using common::TooManyRequests;
using db::Session;
using db::Sql;
using mail::queueResetMail;

namespace {
// clock_timestamp() gives the time of the call, while now() would give the transaction's start, so
// the hour is counted from the insert itself.
const Sql insertToken{"insert_reset_token",
                      "INSERT INTO password_reset_tokens (owner_id, token_hash, expires_at) "
                      "VALUES ($1::uuid, $2, clock_timestamp() + interval '1 hour')"};
// No row means the token is unknown for this owner, false that it has expired. The database
// compares against its own clock, the one that set the expiry.
const Sql checkToken{"check_reset_token",
                     "SELECT expires_at > clock_timestamp() FROM password_reset_tokens "
                     "WHERE owner_id = $1::uuid AND token_hash = $2"};
// Deleting the token while taking it makes it single-use even when two resets race.
const Sql takeToken{"take_reset_token",
                    "DELETE FROM password_reset_tokens WHERE owner_id = $1::uuid "
                    "AND token_hash = $2 RETURNING expires_at > clock_timestamp()"};
const Sql voidTokens{"void_reset_tokens",
                     "DELETE FROM password_reset_tokens WHERE owner_id = $1::uuid"};
const Sql setPassword{"set_owner_password",
                      "UPDATE owners SET password_hash = $2 WHERE id = $1::uuid"};

const std::string invalidToken = "The reset token is invalid or has expired";
const std::string tooManyResets = "Too many password reset attempts; try again later";

// Whether the token is stored and still valid; an expired one is used up as well.
bool tokenWorks(Session& session, const ResetToken& token) {
    pqxx::work transaction(session.connection());
    const auto found = session.exec(transaction, checkToken, token.ownerId, token.hash());
    if (found.empty()) {
        return false;
    }
    if (!found[0][0].as<bool>()) {
        session.exec(transaction, takeToken, token.ownerId, token.hash());
        // Without this commit the expired token's deletion would be rolled back on return.
        transaction.commit();
        return false;
    }
    return true;
}
} // namespace

void requestPasswordReset(Session& session, const std::string& email,
                          const std::string& clientAddress, const PasswordResetLimits& limits) {
    const std::string address = checkedEmail(email);
    // The client's count comes first and || stops at a refusal, so a client past its own limit no
    // longer uses up the allowance of the address it names.
    if (!countRequest(session, "forgot-address", clientAddress, limits.perAddress) ||
        !countRequest(session, "forgot-email", address, limits.perEmail)) {
        throw TooManyRequests("Too many password reset mails were asked for; try again later");
    }
    queueResetMail(session, address);
}

std::string issueResetToken(Session& session, pqxx::work& transaction, const std::string& ownerId) {
    const ResetToken token = ResetToken::generate(ownerId);
    // Only the hash is stored. The row lasts only if the caller commits its transaction, so the
    // returned text is of no use before that.
    session.exec(transaction, insertToken, ownerId, token.hash());
    return token.text();
}

std::string resetPassword(Session& session, const std::string& tokenText,
                          const std::string& newPassword, const std::string& clientAddress,
                          const PasswordResetLimits& limits) {
    // Counted before the token is parsed, so malformed tokens use up the client's allowance too.
    if (!countRequest(session, "reset-address", clientAddress, limits.perAddress)) {
        throw TooManyRequests(tooManyResets);
    }
    const auto token = ResetToken::parse(tokenText);
    if (!token) {
        throw InvalidInput(invalidToken);
    }
    // Checked before the token is touched, so an unacceptable password does not use it up.
    checkNewPassword(newPassword);
    if (!tokenWorks(session, *token)) {
        // Reached only when the token failed, so earlier failures counted for this owner cannot
        // block a working one.
        if (!countRequest(session, "reset-failures", token->ownerId, limits.perEmail)) {
            throw TooManyRequests(tooManyResets);
        }
        throw InvalidInput(invalidToken);
    }
    // The slow hash runs only for a token that just worked, and outside any transaction. The token
    // can be used or expire meanwhile, which is why taking it below checks again.
    const std::string hash = hashPassword(newPassword);
    pqxx::work transaction(session.connection());
    const auto taken = session.exec(transaction, takeToken, token->ownerId, token->hash());
    // Another reset with the same token may have come first.
    if (taken.empty() || !taken[0][0].as<bool>()) {
        throw InvalidInput(invalidToken);
    }
    session.exec(transaction, setPassword, token->ownerId, hash);
    // Voiding the owner's other tokens commits together with the new password, so an older mail
    // cannot replace it afterwards.
    session.exec(transaction, voidTokens, token->ownerId);
    transaction.commit();
    return token->ownerId;
}

} // namespace korrowin::server::auth
