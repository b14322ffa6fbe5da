// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/reset_mail_queue.h"

#include "core/auth/owners.h"
#include "core/auth/password_reset.h"
#include "core/mail/mail_message.h"

#include <optional>

namespace korrowin::server::mail {

using auth::findOwnerByEmail;
using auth::issueResetToken;
using db::Session;
using db::Sql;

namespace {
// Keeps reset requests in a database table until a sender works them off. Queueing commits one
// row; sending takes one row after another, each in its own transaction, and hands over the mail
// only after that transaction has ended.
const Sql enqueue{"queue_reset_mail", "INSERT INTO reset_mail_queue (email) VALUES ($1)"};
// SKIP LOCKED passes over a row another process is taking instead of waiting for it, so two
// senders get different requests.
const Sql takeOldest{"take_queued_reset_mail",
                     "DELETE FROM reset_mail_queue WHERE id = (SELECT id FROM reset_mail_queue "
                     "ORDER BY id FOR UPDATE SKIP LOCKED LIMIT 1) RETURNING email"};

// One request taken from the queue: its mail, with the token committed, or none when no owner
// has the address.
struct TakenRequest {
    std::optional<MailMessage> mail;
};

// No result means there was nothing to take and ends the caller's loop; a result without a mail
// only means an unknown address, and the loop goes on.
std::optional<TakenRequest> takeNextRequest(Session& session) {
    pqxx::work transaction(session.connection());
    const auto taken = session.exec(transaction, takeOldest);
    if (taken.empty()) {
        return std::nullopt;
    }
    TakenRequest request;
    if (const auto owner = findOwnerByEmail(session, transaction, taken[0][0].as<std::string>())) {
        request.mail = passwordResetMail(owner->email, owner->username,
                                         issueResetToken(session, transaction, owner->id));
    }
    // Removes the request before the mail is sent; an exception earlier rolls the removal back.
    transaction.commit();
    return request;
}
} // namespace

void queueResetMail(Session& session, const std::string& email) {
    pqxx::work transaction(session.connection());
    session.exec(transaction, enqueue, email);
    transaction.commit();
}

void sendQueuedResetMails(Session& session, MailSender& sender,
                          const std::function<void(const std::string&)>& report) {
    while (const auto request = takeNextRequest(session)) {
        if (!request->mail) {
            continue;
        }
        const std::string recipient = "mail to=*@" + addressDomain(request->mail->to);
        // Caught per mail, so one refused recipient does not hold up the rest.
        try {
            sender.send(*request->mail);
            report(recipient + " sent");
        } catch (const std::exception& error) {
            report(recipient + " failed: " + error.what());
        }
    }
}

} // namespace korrowin::server::mail
