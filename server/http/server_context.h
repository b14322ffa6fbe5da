// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/auth/authenticator.h"
#include "core/auth/password_reset.h"
#include "core/db/background_work.h"
#include "core/db/session_pool.h"
#include "core/mail/mail_sender.h"
#include "http/access_log.h"
#include "http/api_request.h"
#include "http/server_config.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace korrowin::server::http {

// What every route handler shares. Nothing in it belongs to a client between requests: throttle
// counts and checked passwords are kept in the database, for every process alike.
struct ServerContext {
    ServerContext(const ServerConfig& config, AccessLog& log);

    // First, so that a relay the server must not use stops it before the database is touched.
    std::unique_ptr<mail::MailSender> mail;
    AccessLog& log;
    db::SessionPool sessions;
    auth::Authenticator authenticator;
    auth::PasswordResetLimits passwordReset;
    db::BackgroundWork background;
};

// Runs a route: turns refusals into their status with a plain-text reason, and anything else
// into a 500 whose details go only to the server's error output.
void respond(ApiResponse& response, const std::function<void()>& route);

using Route = void (*)(ServerContext&, const ApiRequest&, ApiResponse&);

// The body as a JSON object; InvalidInput otherwise.
nlohmann::json jsonObjectBody(const ApiRequest& request);
void answerJson(ApiResponse& response, const nlohmann::ordered_json& body);
// A plain-text answer, as every refusal is given.
void answerText(ApiResponse& response, int status, const std::string& reason);

// The owner named by "X-Account-Owner-Id" when "X-Password" is theirs; HttpRefusal 401 or 429
// otherwise.
auth::StoredOwner authenticatedOwner(ServerContext& context, db::Session& session,
                                     const ApiRequest& request);

} // namespace korrowin::server::http
