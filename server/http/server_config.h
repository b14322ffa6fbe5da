// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/auth/login_throttle.h"
#include "core/auth/password_reset.h"
#include "core/mail/smtp_relay.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::http {

struct ServerConfig {
    std::string databaseUrl; // a libpq connection string or URI; empty: the PG* variables
    std::string host = "0.0.0.0";
    int port = 8443; // 0 picks a free port
    // Both or neither. Without them the server speaks plain HTTP, which it allows only on a
    // loopback address, behind a TLS-terminating proxy on the same machine.
    std::optional<std::filesystem::path> certificateFile;
    std::optional<std::filesystem::path> keyFile;
    // IP addresses of proxies that open each connection with a PROXY protocol header (HAProxy's
    // send-proxy or send-proxy-v2). From them the header is required, and the client it names is
    // the address that throttles and the access log see; nobody else's header is read. None by
    // default, for a server that clients reach directly.
    std::vector<std::string> trustedProxies;
    // What one request may send, in every transfer encoding: more is refused with 413 (body) or
    // 431 (request line and headers together, or too many header fields) before it is read.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaderFields = 100;
    // A request's line and headers must arrive within headerTimeout of the connection opening (TLS
    // handshake included) or of the answer before; its body within bodyTimeout of its headers.
    // Late ones get 408; a connection that sent nothing is closed.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds bodyTimeout = std::chrono::seconds(60);
    // Connections beyond this many are closed at once; each open one costs a socket, a timer and
    // its buffers, never a thread.
    std::size_t maxConnections = 1000;
    // The requests' own work (database, password hashing) runs on this many threads.
    std::size_t threads = 16;
    // Without a relay, mail is written into the outbox folder.
    std::optional<mail::SmtpRelaySettings> smtpRelay;
    std::filesystem::path outboxFolder = "outbox";
    std::string mailSender = "Korrowin <no-reply@localhost>";
    auth::LoginLimits throttle;
    auth::PasswordResetLimits passwordReset;
    // Keys the shared cache of checked passwords; processes given the same file share it.
    // Without it each process keys its own.
    std::optional<std::filesystem::path> credentialKeyFile;
};

} // namespace korrowin::server::http
