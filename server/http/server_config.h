// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/login_throttle.h"
#include "core/smtp_relay.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

struct ServerConfig {
    std::string databaseUrl; // a libpq connection string or URI; empty: the PG* variables
    std::string host = "0.0.0.0";
    int port = 8443; // 0 picks a free port
    // Both or neither. Without them the server speaks plain HTTP, which it allows only on a
    // loopback address, behind a TLS-terminating proxy on the same machine.
    std::optional<std::filesystem::path> certificateFile;
    std::optional<std::filesystem::path> keyFile;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t threads = 16;
    // Without a relay, mail is written into the outbox folder.
    std::optional<SmtpRelaySettings> smtpRelay;
    std::filesystem::path outboxFolder = "outbox";
    std::string mailSender = "Korrowin <no-reply@localhost>";
    ThrottleLimits throttle;
};
