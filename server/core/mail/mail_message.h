// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace korrowin::server::mail {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
};

// The RFC 5322 text of the message as it leaves the server, headers and body, lines ending in
// CRLF. Raises std::invalid_argument when a header value holds a line break.
std::string mailText(const MailMessage& message, const std::string& sender);

// The bare address of a sender written as "Name <address>" or as the address alone.
std::string senderAddress(const std::string& sender);

// The part of an address after its last "@": all a log line may tell about a recipient.
std::string addressDomain(const std::string& address);

// The text of the password reset mail.
MailMessage passwordResetMail(const std::string& to, const std::string& username,
                              const std::string& token);

} // namespace korrowin::server::mail
