// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail/smtp_relay.h"
#include "options.h"

#include <optional>

namespace korrowin::server::commands {

// The relay named by --smtp-url, --smtp-user and the password, which never comes from the
// command line (every user of the machine can read that): from the file named by
// --smtp-password-file, or else from KORROWIN_SMTP_PASSWORD. None without --smtp-url.
std::optional<mail::SmtpRelaySettings> smtpRelayOptions(const Options& options);

} // namespace korrowin::server::commands
