// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail/mail_message.h"

namespace korrowin::server::mail {

// Where the server's mail goes: a relay, or a folder that a mail transfer agent or a test reads.
// send returns once the mail is handed over and raises when it could not be.
class MailSender {
public:
    virtual ~MailSender() = default;
    virtual void send(const MailMessage& message) = 0;
};

} // namespace korrowin::server::mail
