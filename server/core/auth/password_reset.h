// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/auth/request_counter.h"
#include "core/db/session.h"

#include <string>

namespace korrowin::server::auth {

struct PasswordResetLimits {
    // Mails asked for one address, and failed resets with tokens of one owner.
    RateLimit perEmail{5, std::chrono::hours(1)};
    // Mails asked for, and resets tried, from one client address.
    RateLimit perAddress{20, std::chrono::hours(1)};
};

// Queues a reset mail for the address, which the server's mail thread sends
// (sendQueuedResetMails). The same is done whether or not an owner has the address, so neither
// the answer nor its time tells. Raises InvalidInput for a malformed address, TooManyRequests
// past either limit: an address asked for too often stops getting mail for a while, and the
// mails it got keep working.
void requestPasswordReset(db::Session& session, const std::string& email,
                          const std::string& clientAddress, const PasswordResetLimits& limits);

// Makes a single-use token for the owner that expires after one hour and stores its hash. The
// owner's other tokens keep working until one of them is used or the owner's password or address
// changes.
std::string issueResetToken(db::Session& session, pqxx::work& transaction,
                            const std::string& ownerId);

// Sets the new password with a valid token and returns the owner id; the owner's tokens are all
// used up with it. The token is looked up before anything costly. A bad, used or expired token,
// or an unacceptable password, raises InvalidInput; TooManyRequests comes past perAddress
// resets from the client or, for a token that does not work, past perEmail such failures for
// its owner. A right token works whatever others tried.
std::string resetPassword(db::Session& session, const std::string& token,
                          const std::string& newPassword, const std::string& clientAddress,
                          const PasswordResetLimits& limits);

} // namespace korrowin::server::auth
