// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail_sender.h"
#include "core/session.h"

#include <functional>
#include <string>

// Reset mails asked for and not yet sent. The queue holds the address as asked, never a token:
// the token is made when the mail goes out.
void queueResetMail(Session& session, const std::string& email);

// Sends the queued reset mails, oldest first, until none is left (other processes may be
// sending from the same queue). Each request is taken from the queue; when an owner has the
// address, a token is made and committed, and the mail handed to the sender. Each mail is
// reported in a line naming only the recipient's domain ("mail to=*@example.org sent", or
// "failed: " and why). A failed mail is not tried again: the owner can ask anew.
void sendQueuedResetMails(Session& session, MailSender& sender,
                          const std::function<void(const std::string&)>& report);
