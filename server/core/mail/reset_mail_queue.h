// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/mail/mail_sender.h"

#include <functional>
#include <string>

namespace korrowin::server::mail {

// Reset mails asked for and not yet sent. The queue holds the address as asked, never a token:
// the token is made when the mail goes out.
void queueResetMail(db::Session& session, const std::string& email);

// Sends the queued reset mails, oldest first, until none is left (other processes may be
// sending from the same queue). Each request is taken from the queue; when an owner has the
// address, a token is made and committed, and the mail handed to the sender. Each mail is
// reported in a line naming only the recipient's domain ("mail to=*@example.org sent", or
// "failed: " and why). A failed mail is not tried again: the owner can ask anew.
void sendQueuedResetMails(db::Session& session, MailSender& sender,
                          const std::function<void(const std::string&)>& report);

} // namespace korrowin::server::mail
