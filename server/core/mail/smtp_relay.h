// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail/mail_sender.h"

#include <string>

namespace korrowin::server::mail {

struct SmtpRelaySettings {
    std::string url;      // smtps://host[:port] or smtp://host[:port]
    std::string username; // empty: the relay takes mail without logging in
    std::string password;
};

// Hands each mail to an SMTP relay over libcurl, one connection per mail. TLS with a verified
// certificate and host name is required: from the start with smtps://, through STARTTLS with
// smtp:// (the usual submission port 587). Only a relay on a loopback host may be reached over
// plain smtp:// without TLS. A send gives up after a 10 s connect or 30 s in all, so that a
// stuck relay holds a request thread no longer than that.
class SmtpRelay : public MailSender {
public:
    // Raises std::invalid_argument for a URL that is not smtp:// or smtps://.
    SmtpRelay(SmtpRelaySettings settings, std::string sender);

    // The error names the step that failed and the relay's reply code, never the message.
    void send(const MailMessage& message) override;

private:
    SmtpRelaySettings settings;
    std::string sender;
    bool plainLoopback;
};

} // namespace korrowin::server::mail
