// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail/mail_sender.h"

#include <filesystem>
#include <string>

namespace korrowin::server::mail {

// Mail the server sends, written as one RFC 5322 file per message into a folder, from which a
// mail transfer agent (or a test) picks it up. A file appears complete or not at all, and only
// the server's user can read it, from its first byte on; a folder the server makes is its own.
class Outbox : public MailSender {
public:
    Outbox(std::filesystem::path folder, std::string sender);

    void send(const MailMessage& message) override;

private:
    std::filesystem::path directory;
    std::string sender;
};

} // namespace korrowin::server::mail
